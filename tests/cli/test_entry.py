"""Command-line entry: help and version, first-pass ordering, run options."""
import unittest

from clitest import HERE, NULL_DEVICE, WINDOWS, CliTestCase, golden, run


class HelpAndVersion(CliTestCase):
    def test_help_and_version_forms(self):
        for args, name in [(["--help"], "help"), (["-h"], "help"),
                           (["--version"], "version"), (["-v"], "version")]:
            with self.subTest(args=args):
                self.assertGolden(run(*args), name, 0)

    def test_help_wins_over_run_options_anywhere_on_the_line(self):
        self.assertGolden(run("--url", "a:1", "--worker", "w", "--threads", "4", "--help"), "help", 0)

    def test_option_value_that_equals_a_command_runs_it(self):
        # Values are not skipped in the first pass.
        self.assertGolden(run("--password", "--help"), "help", 0)

    def test_first_command_on_the_line_wins(self):
        r = run("--selftest", "--help")
        self.assertEqual(r.status, 0)
        self.assertTrue(r.stdout.endswith(b"selftest OK\n"), r)
        self.assertGolden(run("--version", "--help"), "version", 0)

    def test_command_needing_a_value_is_not_run_without_one(self):
        # --diff-target last on the line is skipped with a warning: incomplete run command.
        self.assertRun(run("--diff-target"), 2, b"",
                       b"warning: option --diff-target needs a value; ignored\n" + golden("incomplete", "stderr"))


class UnrecognisedArguments(CliTestCase):
    def test_near_misses_are_ordinary_arguments(self):
        for arg in ["-help", "--HELP", "-vv", "--bogus"]:
            with self.subTest(arg=arg):
                self.assertRun(run(arg), 2, b"",
                               b"warning: unknown option %s ignored\n" % arg.encode() + golden("incomplete", "stderr"))


class RequiredOptions(CliTestCase):
    def test_url_and_worker_both_required(self):
        for args in [["--worker", "w.x"], ["--url", "127.0.0.1:1"], ["--password", "p"]]:
            with self.subTest(args=args):
                self.assertGolden(run(*args), "incomplete", 2)

    def test_url_without_colon_is_reported_before_the_incomplete_lines(self):
        r = run("--url", "example", "--worker", "w.x")
        self.assertRun(r, 2, b"", b"--url expects host:port\n" + golden("incomplete", "stderr"))

    def test_a_later_url_is_read_as_the_primary(self):
        r = run("--url", "a:1", "--url2", "b:2", "--url", "c")
        # A later --url replaces the primary, so c is read, and has no colon.
        self.assertRun(r, 2, b"", b"--url expects host:port\n" + golden("incomplete", "stderr"))

    def test_password_without_value_is_skipped(self):
        self.assertRun(run("--worker", "w", "--password"), 2, b"",
                       b"warning: option --password needs a value; ignored\n" + golden("incomplete", "stderr"))


class TrustSettings(CliTestCase):
    """A CA bundle named with --tls-ca that cannot be loaded is a configuration
    error: the run ends at start with status 2, before the banner and before any
    connection (the port given here would refuse, and retry for ever)."""

    def test_a_ca_bundle_that_does_not_load_ends_the_run_at_start(self):
        run_args = ["--url", "127.0.0.1:1", "--worker", "w.x", "--threads", "1"]
        fixtures = HERE / "fixtures"
        # The system's words for a missing file; Windows has its own.
        missing = None if WINDOWS else b"No such file or directory"
        for name, args, reason in [
                ("not a certificate", ["--tls", "--tls-ca", "not_a_certificate.pem"],
                 b"no certificate or crl found (a PEM file of CA certificates is expected)"),
                ("missing file", ["--tls", "--tls-ca", "missing-ca.pem"], missing),
                ("written --tls-ca=FILE", ["--tls", "--tls-ca=missing-ca.pem"], missing),
                ("no TLS server named", ["--tls-ca", "missing-ca.pem"], missing)]:
            with self.subTest(name):
                r = run(*run_args, *args, cwd=fixtures, timeout=20)
                path = b"not_a_certificate.pem" if name == "not a certificate" else b"missing-ca.pem"
                head = b"error: could not load CA bundle '" + path + b"' (--tls-ca): "
                if reason is None:
                    self.assertEqual((r.status, r.stdout), (2, b""), r)
                    self.assertTrue(r.stderr.startswith(head) and r.stderr.count(b"\n") == 1, r)
                else:
                    self.assertRun(r, 2, b"", head + reason + b"\n")


class ThreadCount(CliTestCase):
    def test_oversubscription_warning_names_the_clamped_count(self):
        r = run("--threads", "1000")
        self.assertEqual(r.status, 2)
        first, second = r.stderr.split(b"\n")[:2]
        self.assertEqual(first, b"warning: --threads 1000 is above the maximum 256; using 256")
        self.assertRegex(second.decode(),
                         r"^warning: --threads 256 exceeds \d+ detected logical CPU\(s\); "
                         r"oversubscription will slow down, not speed up, hashing$")

    def test_small_and_invalid_counts_give_one_thread_with_a_warning(self):
        for args, said in [(["--threads", "0"], b"--threads 0 is not a thread count; using 1"),
                           (["--threads", "abc"], b"--threads abc is not a thread count; using 1"),
                           (["-t", "abc"], b"-t abc is not a thread count; using 1"),
                           (["--threads=-5"], b"--threads -5 is not a thread count; using 1"),
                           (["--threads", "1"], None)]:
            with self.subTest(args=args):
                warning = b"warning: " + said + b"\n" if said else b""
                self.assertRun(run(*args), 2, b"", warning + golden("incomplete", "stderr"))


class NoArguments(CliTestCase):
    def test_no_arguments_without_a_terminal_prints_the_three_lines(self):
        self.assertGolden(run(stdin=b""), "no_terminal", 0)

    def test_the_null_device_is_no_terminal(self):
        # What a service or a scheduled task has; on Windows the C runtime
        # counts NUL as a character device like a console.
        self.assertGolden(run(stdin=NULL_DEVICE), "no_terminal", 0)


if __name__ == "__main__":
    unittest.main()
