"""Bad input on the command line and in the configuration file: a clear
message or a defined result, never a crash or a hang."""
import os
import tempfile
import re
import unittest

from clitest import WINDOWS, CliTestCase, appdata_value, binary_kernels, golden, run

INCOMPLETE = golden("incomplete", "stderr")
# Windows passes a command line of at most 32767 characters to a program.
WINDOWS_COMMAND_LINE = 32767


def fits_the_command_line(test, value):
    if WINDOWS and len(value) >= WINDOWS_COMMAND_LINE:
        test.skipTest(f"a {len(value)}-character argument does not fit a Windows command line")


class BadOptionValues(CliTestCase):
    def test_options_without_values_are_skipped_with_a_warning(self):
        for option in ["--url", "--url2", "--worker", "--password", "--threads", "--difficulty",
                       "--seconds", "--engine", "--tls-ca", "--mode", "--config", "--diff-target", "--test-hex",
                       "--validate-address", "--json-fuzz-file", "--test-hexfile", "--proxy", "--tls-pin",
                       "--tls-pin2", "--tls-print-pin"]:
            with self.subTest(option=option):
                self.assertRun(run(option), 2, b"",
                               b"warning: option %s needs a value; ignored\n" % option.encode() + INCOMPLETE)

    def test_proxy_and_pin_values_are_refused_without_repeating_a_password(self):
        scheme = (b"error: --proxy: write the proxy as socks5://HOST:PORT or socks5://USER:PASS@HOST:PORT "
                  b"(socks5h:// alike)\n")
        login = b"error: --proxy: the proxy's login must be USER:PASS, each 1-255 bytes (%XX for a special character)\n"
        not_a_pin = (b"' is not a pin: write sha256// and the 44-character base64 of the key's SHA-256 "
                     b"(vornminer --tls-print-pin HOST:PORT shows it)\n")
        cases = [
            (["--proxy", "http://u:secret@h:1"], scheme),
            (["--proxy", "h:1080"], scheme),
            (["--proxy", "socks5://u:secret@h:0"], b"error: --proxy: the proxy's port must be in 1-65535\n"),
            (["--proxy", "socks5://u:secret@h"], b"error: --proxy: the proxy needs HOST:PORT\n"),
            (["--proxy", "socks5://u:secret@:1080"], b"error: --proxy: the proxy needs HOST:PORT\n"),
            (["--proxy", "socks5://secret@h:1080"], login),
            (["--proxy", "socks5://u:%zzsecret@h:1080"], login),
            (["--proxy", "socks5://u:" + "s" * 256 + "@h:1080"], login),
            (["--tls-pin", "sha256//AAAA"], b"error: --tls-pin: 'sha256//AAAA" + not_a_pin),
            # A pin in the wrong hash's name, and one of 33 bytes.
            (["--tls-pin2", "sha1//" + "A" * 43 + "="], b"error: --tls-pin2: 'sha1//" + b"A" * 43 + b"=" + not_a_pin),
            (["--tls-pin", "sha256//" + "A" * 44 + ";"], b"error: --tls-pin: 'sha256//" + b"A" * 44 + not_a_pin),
            (["--tls-pin", "sha256//" + "A" * 43 + "=;"], b"error: --tls-pin: '" + not_a_pin),
        ]
        for args, err in cases:
            with self.subTest(args=args):
                self.assertRun(run(*args, "--url", "a:1", "--worker", "w"), 2, b"", err)
                self.assertNotIn(b"secret", err)

    def test_tls_print_pin_needs_a_server(self):
        for value in ["no-colon", ":1", "h:0", "h:65536", "h:x", "h" * 200 + ":1"]:
            with self.subTest(value=value):
                self.assertRun(run("--tls-print-pin", value), 2, b"", b"error: --tls-print-pin expects HOST:PORT\n")

    def test_absurd_numbers_are_clamped(self):
        # A thread count far beyond int is clamped like any other large count.
        for value in ["99999999999999999999999", "-99999999999999999999999", "1e9", "0x10", " 7"]:
            with self.subTest(value=value):
                r = run("--threads", value, "--benchmark", "--seconds", "0")
                self.assertEqual(r.status, 0, r)
                self.assertRegex(r.stdout, rb"^benchmark: threads=(1|7|256) ")

    def test_absurd_difficulties_and_seconds(self):
        # (An infinite run time is a request to run for ever, and is not tried here.)
        for value in ["nan", "-inf", "-5", "abc", ""]:
            with self.subTest(value=value):
                r = run("--benchmark", "--seconds", value)
                self.assertEqual(r.status, 0, r)
                self.assertRegex(r.stdout, rb"^benchmark: threads=1 hashes=\d+ seconds=1\.0 ")
        for value in ["nan", "inf", "-inf", "1e999", "-5", "abc", ""]:
            with self.subTest(difficulty=value):
                self.assertRun(run("--difficulty", value, "--worker", "w"), 2, b"", INCOMPLETE)

    def test_url_values(self):
        cases = [(":1", b""), ("h" * 100000 + ":1", b""),
                 ("no-colon", b"--url expects host:port\n"), ("", b"--url expects host:port\n")]
        for value, err in cases:
            with self.subTest(value=value[:20]):
                fits_the_command_line(self, value)
                self.assertRun(run("--url", value), 2, b"", err + INCOMPLETE)
        # A port outside 1-65535 is refused when read: one line, no incomplete-configuration lines.
        for value, err in [(":", b"error: --url :: the port is missing\n"),
                           ("::::", b"error: --url ::::: the port is missing\n"),
                           ("host:99999999999999999999",
                            b"error: --url host:99999999999999999999: port 99999999999999999999 is not in 1-65535\n")]:
            with self.subTest(value=value):
                self.assertRun(run("--url", value, "--worker", "w"), 2, b"", err)

    def test_over_long_texts(self):
        huge = "x" * 120000
        for option in ["--worker", "--password", "--tls-ca", "--engine", "--mode"]:
            with self.subTest(option=option):
                fits_the_command_line(self, huge)
                r = run(option, huge, "--benchmark", "--seconds", "0")
                self.assertEqual(r.status, 0, r)

    def test_unavailable_kernel_is_refused(self):
        supported = {line.split()[1] for line in run("--kernel-check").stdout.decode().splitlines()[:-1]}
        missing = [k for k in binary_kernels() if k not in supported]
        if not missing:
            self.skipTest("this CPU runs every kernel; nothing to refuse")
        self.assertRun(run("--engine", missing[0], "--benchmark"), 2, b"",
                       f"error: --engine {missing[0]}: this CPU cannot run that kernel\n".encode())

    def test_hex_probes_on_odd_files(self):
        with tempfile.TemporaryDirectory() as d:
            for path, err in [(d, b""), ("/dev/null", None)]:
                with self.subTest(path=path):
                    r = run("--test-hexfile", path)
                    self.assertIn(r.status, (0, 2), r)
            binary = os.path.join(d, "bin")
            with open(binary, "wb") as f:
                f.write(bytes(range(256)) * 64)
            r = run("--test-hexfile", binary)
            self.assertRun(r, 2, b"", b"invalid hex at pos 0\n")
            # A NUL byte in a file is a bad digit, not the end of the text. (Not
            # a file named "nul": Windows opens its null device for that name
            # in any directory.)
            nul = os.path.join(d, "nul-byte")
            with open(nul, "wb") as f:
                f.write(b"0011\x002233")
            self.assertRun(run("--test-hexfile", nul), 2, b"", b"hex length 9 is odd\n")
            with open(nul, "wb") as f:
                f.write(b"0011\x0022334")
            self.assertRun(run("--test-hexfile", nul), 2, b"", b"invalid hex at pos 4\n")


class IgnoredArguments(CliTestCase):
    def test_one_warning_line_per_ignored_argument(self):
        r = run("--theads", "2", "--frobnicate", "-x", "--wizzard", "--tls=1", "--threads")
        self.assertRun(r, 2, b"", b"warning: unknown option --theads ignored\n"
                                  b"warning: unexpected argument 2 ignored\n"
                                  b"warning: unknown option --frobnicate ignored\n"
                                  b"warning: unknown option -x ignored\n"
                                  b"warning: unknown option --wizzard ignored\n"
                                  b"warning: unknown option --tls=1 ignored\n"
                                  b"warning: option --threads needs a value; ignored\n" + INCOMPLETE)

    def test_unknown_engine_names_the_engines_and_uses_the_reference_one(self):
        # The line names every kernel compiled in; --kernel-check lists the
        # ones this CPU runs, which may be fewer (an AVX-512 kernel on a CPU
        # without it), in the same order.
        runs = [line.split()[1] for line in run("--kernel-check").stdout.decode().splitlines()[:-1]]
        r = run("--engine", "avx9", "--benchmark", "--seconds", "0")
        self.assertEqual(r.status, 0, r)
        first = r.stderr.split(b"\n")[0].decode()
        match = re.fullmatch(r"warning: --engine avx9 is not one of fast, ref, evp((?:, [a-z0-9]+)*); "
                             r"using the reference engine", first)
        self.assertIsNotNone(match, first)
        compiled = [name for name in match.group(1).split(", ") if name]
        self.assertEqual([name for name in compiled if name in runs], runs, first)
        for known in ["ref", "fast", "evp"]:
            with self.subTest(engine=known):
                r = run("--engine", known, "--benchmark", "--seconds", "0")
                self.assertNotIn(b"warning", r.stderr)


class ConfigOption(CliTestCase):
    """--config FILE: refusals name the file, the line and the key; status 2, nothing else said."""

    def test_refusals(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "miner.conf")
            for text, said in [
                    (b"host=127.0.0.1\nport=3333\nthraeds=4\n", b"3: unknown key 'thraeds'"),
                    (b"host=127.0.0.1:99999\n", b"1: host 127.0.0.1:99999: port 99999 is not in 1-65535"),
                    (b"host=127.0.0.1\r\nport=70000\r\n", b"2: port 70000 is not in 1-65535")]:
                with self.subTest(text=text):
                    with open(path, "wb") as f:
                        f.write(text)
                    self.assertRun(run("--config", path, "--worker", "w"), 2, b"",
                                   b"error: " + path.encode() + b":" + said + b"\n")
            missing = os.path.join(d, "absent.conf")
            self.assertRun(run("--config", missing), 2, b"",
                           b"error: --config " + missing.encode() + b": cannot read the file\n")

    def test_file_settings_complete_the_command_line(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "miner.conf")
            with open(path, "wb") as f:
                f.write(b"threads=1000\nwallet=w\nworker=x\n")
            # The file gives a worker but no server; its thread count is said like the option's.
            r = run("--config", path)
            self.assertEqual(r.status, 2, r)
            self.assertTrue(r.stderr.startswith(
                b"warning: " + path.encode() + b":1: threads 1000 is above the maximum 256; using 256\n"), r)
            self.assertTrue(r.stderr.endswith(INCOMPLETE), r)


class BadConfigurationFiles(CliTestCase):
    """The wizard reads the file; garbage must leave it starting at step 1."""

    def wizard(self, appdata, stdin=b""):
        return run("--wizard", stdin=stdin, env={"APPDATA": appdata_value(appdata), "COMPUTERNAME": "box"})

    def write_config(self, d, data):
        os.makedirs(os.path.join(d, "VornMiner"), exist_ok=True)
        with open(os.path.join(d, "VornMiner", "config.txt"), "wb") as f:
            f.write(data)

    def test_garbage_and_huge_lines_are_not_offered(self):
        cases = {"binary": bytes(range(256)) * 100,
                 "megabyte line": b"host=" + b"h" * (1 << 20) + b"\nport=3333\n",
                 "nul bytes": b"host=\x00pool\nport=3333\nwallet=\x00w\n"}
        for name, data in cases.items():
            with self.subTest(case=name), tempfile.TemporaryDirectory() as d:
                self.write_config(d, data)
                r = self.wizard(d)
                self.assertEqual(r.status, 1, r)  # end of input at the wallet question
                self.assertNotIn(b"Found a saved configuration", r.stdout)
                self.assertIn(b"Step 1/8 - Mining mode", r.stdout)

    def test_huge_but_usable_lines_are_cut(self):
        with tempfile.TemporaryDirectory() as d:
            self.write_config(d, b"host=" + b"h" * (1 << 20) + b"\nport=3333\nwallet=" + b"w" * 5000 + b"\n")
            r = self.wizard(d, stdin=b"y\nn\nn\n")
            self.assertEqual(r.status, 0, r)
            self.assertIn(b"  Server:      " + b"h" * 127 + b":3333\n", r.stdout)
            self.assertIn(b"  Wallet:      " + b"w" * 127 + b"\n", r.stdout)

    def test_config_directory_that_is_a_file(self):
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "VornMiner"), "w") as f:
                f.write("not a directory\n")
            wallet = b"vrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnjmc53w"
            # mode, server, TLS, secondary, password; wallet; worker, profile;
            # no test connection, save, do not start.
            r = self.wizard(d, stdin=b"\n\n\n\n\n" + wallet + b"\n\n\nn\ny\nn\n")
            self.assertEqual(r.status, 0, r)
            self.assertIn(b"Could not save configuration (directory not writable?)\n", r.stdout)


if __name__ == "__main__":
    unittest.main()
