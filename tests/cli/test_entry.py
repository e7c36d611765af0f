"""Command-line entry: help and version, first-pass ordering, run options."""
import unittest

from clitest import CliTestCase, golden, run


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
        # --diff-target last on the line is an unrecognised argument: incomplete run command.
        self.assertGolden(run("--diff-target"), "incomplete", 2)


class UnrecognisedArguments(CliTestCase):
    def test_near_misses_are_ordinary_arguments(self):
        for arg in ["-help", "--HELP", "-vv", "--bogus", "--validate-address"]:
            with self.subTest(arg=arg):
                self.assertGolden(run(arg), "incomplete", 2)


class RequiredOptions(CliTestCase):
    def test_url_and_worker_both_required(self):
        for args in [["--worker", "w.x"], ["--url", "127.0.0.1:1"], ["--password", "p"]]:
            with self.subTest(args=args):
                self.assertGolden(run(*args), "incomplete", 2)

    def test_url_without_colon_is_reported_before_the_incomplete_lines(self):
        r = run("--url", "example", "--worker", "w.x")
        self.assertRun(r, 2, b"", b"--url expects host:port\n" + golden("incomplete", "stderr"))

    def test_third_url_is_dropped_silently(self):
        r = run("--url", "a:1", "--url2", "b:2", "--url", "c")
        # c has no colon but is never examined: two endpoints are already set.
        self.assertRun(r, 2, b"", golden("incomplete", "stderr"))

    def test_password_without_value_is_skipped(self):
        self.assertGolden(run("--worker", "w", "--password"), "incomplete", 2)


class ThreadCount(CliTestCase):
    def test_oversubscription_warning_names_the_clamped_count(self):
        r = run("--threads", "1000")
        self.assertEqual(r.status, 2)
        first = r.stderr.split(b"\n")[0]
        self.assertRegex(first.decode(),
                         r"^warning: --threads 256 exceeds \d+ detected logical CPU\(s\); "
                         r"oversubscription will slow down, not speed up, hashing$")

    def test_small_and_invalid_counts_give_one_thread_without_warning(self):
        for value in ["0", "abc", "-5", "1"]:
            with self.subTest(value=value):
                self.assertGolden(run("--threads", value), "incomplete", 2)


class NoArguments(CliTestCase):
    def test_no_arguments_without_a_terminal_prints_the_three_lines(self):
        self.assertGolden(run(stdin=b""), "no_terminal", 0)


if __name__ == "__main__":
    unittest.main()
