"""The setup wizard (--wizard) driven through a pipe: the dialogue on stdout,
the saved config.txt, the connection test against the local test pool, and
mining started from the wizard.

Every run gets its own APPDATA directory. Transcripts that depend on the CPU
count run on a chosen number of CPUs (clitest.on_cpus); "@CONFIG@" in a golden
file stands for the path of the configuration file of the run, as the binary
names it (a Windows binary: with backslashes, the file written with CR LF).
"""
import os
import pathlib
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from clitest import (CliTestCase, command, golden, HERE, WINDOWS, appdata_value, on_cpus, run, run_started,
                     text_lines, windows_path)

sys.path.insert(0, str(HERE.parent / "pool"))
from vornpool import Pool  # noqa: E402
import certs  # noqa: E402

WALLET = "vrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnjmc53w"
TESTNET_WALLET = "tvrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysn9fmazy"

EOF_ERROR = (b"\nerror: stdin closed (EOF) while the setup wizard was waiting for input.\n"
             b"Run the wizard in an interactive terminal, or configure non-interactively with\n"
             b"--mode/--url/--worker (see --help).\n")
NOT_STARTED = (b"Start mining now? [y/N]: Exiting without starting mining. Run VornMiner again to use the saved\n"
               b"configuration, or edit it at the path shown above.\n")
RULE = b"======================================================\n"


def allowed_cpus(count):
    """The first `count` CPUs this process may use, as a taskset list, or None."""
    cpus = sorted(os.sched_getaffinity(0))
    if len(cpus) < count:
        return None
    return ",".join(str(c) for c in cpus[:count])


def config_text(mode="pool", host="pool.vorncoin.org", port=3333, host2="", port2=0, wallet=WALLET,
                worker="rig1", threads=1, cpu_profile="balanced", password="x", tls=0, tls2=0):
    return (f"mode={mode}\nhost={host}\nport={port}\nhost2={host2}\nport2={port2}\nwallet={wallet}\n"
            f"worker={worker}\nthreads={threads}\ncpu_profile={cpu_profile}\npassword={password}\n"
            f"tls={tls}\ntls2={tls2}\n").encode()


def saved_bytes(text):
    """The file the writer makes of config_text's lines: text mode, so CR LF
    on Windows."""
    return text.replace(b"\n", b"\r\n") if WINDOWS else text


def answers(*lines):
    return "".join(line + "\n" for line in lines).encode()


def pool_answers(profile=("",), tls="", test="n", save="", start=""):
    """A pool run on the built-in server: everything up to the profile on
    defaults except the wallet."""
    return answers("", "", tls, "", "", WALLET, "", *profile, test, save, start)


def custom_answers(server, profile=("",), test="", save="", start="", password="", tls="", retry=None):
    """A run on a custom server; `retry` answers the offer to change the
    server after a failed connection test."""
    after_test = () if retry is None else (retry,)
    return answers("", "2", server, tls, "", password, WALLET, "", *profile, test, *after_test, save, start)


class WizardCase(CliTestCase):
    def setUp(self):
        self.appdata = pathlib.Path(tempfile.mkdtemp(prefix="vorn-wizard-"))
        self.addCleanup(shutil.rmtree, self.appdata, True)
        self.config = self.appdata / "VornMiner" / "config.txt"

    def env(self, computername=None):
        env = dict(os.environ)
        env["APPDATA"] = appdata_value(self.appdata)
        env.pop("COMPUTERNAME", None)
        if computername is not None:
            env["COMPUTERNAME"] = computername
        return env

    def command(self, extra, cpus, env):
        cmd = command("--wizard", *extra, env=env)
        return on_cpus(cmd, cpus) if cpus else cmd

    def wizard(self, stdin, computername=None, cpus="first", extra=(), timeout=30):
        """One wizard run with the whole of stdin given at once. By default it
        runs on one CPU so the profile lines do not depend on the machine."""
        if cpus == "first":
            cpus = allowed_cpus(1)
        env = self.env(computername)
        proc = run_started(self.command(extra, cpus, env), input=stdin, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, env=env, timeout=timeout)
        proc.stdout, proc.stderr = text_lines(proc.stdout), text_lines(proc.stderr)
        return proc

    def expected(self, name):
        shown = windows_path(self.config) if WINDOWS else str(self.config)
        return golden(name, "stdout").replace(b"@CONFIG@", shown.encode())

    def assertTranscript(self, proc, name):
        """The run printed golden transcript `name`; a mismatch also shows its
        status and what it wrote to stderr."""
        self.assertEqual(proc.stdout, self.expected(name),
                         f"exit status {proc.returncode}; stderr: {proc.stderr[-2000:]!r}")

    def assertSaved(self, text):
        self.assertTrue(self.config.exists(), "no configuration file was written")
        self.assertEqual(self.config.read_bytes(), saved_bytes(text))

    def assertEndsNotStarted(self, proc):
        self.assertEqual(proc.returncode, 0, proc)
        self.assertTrue(proc.stdout.endswith(NOT_STARTED), proc.stdout[-400:])


class Transcripts(WizardCase):
    def test_pool_on_defaults_saved_and_not_started(self):
        proc = self.wizard(pool_answers())
        self.assertTranscript(proc, "wizard_pool_defaults")
        self.assertEqual(proc.stderr, b"")
        self.assertEqual(proc.returncode, 0)
        self.assertSaved(config_text())

    @unittest.skipIf(WINDOWS, "Windows has no POSIX file modes; the file is private through the profile's ACL")
    def test_saved_file_and_directory_are_private(self):
        self.wizard(pool_answers())
        self.assertEqual(self.config.stat().st_mode & 0o777, 0o600)
        self.assertEqual(self.config.parent.stat().st_mode & 0o777, 0o700)

    def test_solo_with_rejected_server_answers_secondary_and_tls(self):
        stdin = answers("2", "",  # solo; the server menu then defaults to Custom
                        "203.0.113.10", ":3333", "203.0.113.10:", "203.0.113.10:0", "203.0.113.10:70000",
                        "::1:3333",
                        "yes",  # TLS
                        "y",  # secondary
                        "backup", "backup.example:4444",
                        "",  # TLS for the secondary: defaults to the primary's answer
                        "s3cret", WALLET, "", "", "n", "", "")
        proc = self.wizard(stdin, computername="box7")
        self.assertTranscript(proc, "wizard_solo_servers")
        self.assertEqual(proc.stderr, b"")
        self.assertEqual(proc.returncode, 0)
        self.assertSaved(config_text(mode="solo", host="::1", port=3333, host2="backup.example", port2=4444,
                                     worker="box7", password="s3cret", tls=1, tls2=1))

    def test_computername_longer_than_the_field_is_cut(self):
        proc = self.wizard(pool_answers(), computername="n" * 300)
        self.assertIn(b"  Worker name [" + b"n" * 127 + b"]: ", proc.stdout)
        self.assertSaved(config_text(worker="n" * 127))

    def test_empty_computername_gives_rig1(self):
        proc = self.wizard(pool_answers(), computername="")
        self.assertIn(b"  Worker name [rig1]: ", proc.stdout)
        self.assertSaved(config_text())


class Answers(WizardCase):
    def test_menu_answers_outside_the_range_are_asked_again(self):
        # Only the first 15 characters of an answer are looked at, and the
        # line is one answer: the 16-character line is a refused 0.
        proc = self.wizard(answers("3", "0", "x", "0" * 15 + "1") + pool_answers())
        retry = b"Select mode (1-2) [1]:   please enter a number from 1 to 2\n"
        self.assertIn(retry * 4 + b"Select mode (1-2) [1]: \nStep 2/8", proc.stdout)
        self.assertEndsNotStarted(proc)
        self.assertSaved(config_text())

    def test_yes_no_answers(self):
        question = (b"  Use TLS encryption for this connection? (only if the server has a "
                    b"TLS-enabled port) [y/N]: ")
        cases = [(["yes"], 1), (["Yep"], 1), (["y"], 1), (["no"], 0), (["N"], 0), ([""], 0),
                 (["maybe", "y"], 1), (["maybe", "  y", "n"], 0)]
        for replies, tls in cases:
            with self.subTest(replies=replies):
                self.config.unlink(missing_ok=True)
                stdin = answers("", "", *replies, "", "", WALLET, "", "", "n", "", "")
                proc = self.wizard(stdin)
                self.assertEqual(proc.stdout.count(question), len(replies))
                self.assertEndsNotStarted(proc)
                self.assertSaved(config_text(tls=tls))

    def test_wallet_is_asked_again_until_it_is_a_mainnet_address(self):
        proc = self.wizard(answers("", "", "", "", "", TESTNET_WALLET, "garbage", "", WALLET,
                                   "", "", "n", "", ""))
        ask = b"  Wallet address: "
        testnet = (b"  Invalid address: this is a TESTNET address (tvrc1...); mainnet mining requires "
                   b"an vrc1... address\n")
        garbage = (b"  Invalid address: not a valid Bech32/Bech32m string (bad characters, separator, "
                   b"or checksum)\n")
        self.assertIn(ask + testnet + ask + garbage + ask + garbage + ask + b"\nStep 5/8", proc.stdout)
        self.assertEndsNotStarted(proc)
        self.assertSaved(config_text())

    def test_end_of_input_where_there_is_no_default(self):
        cases = [
            ("custom server", answers("", "2"), b"  Server (host:port): "),
            ("custom server after a refusal", answers("", "2", "nocolon"),
             b"  Please enter it as host:port, e.g. 203.0.113.10:3333\n  Server (host:port): "),
            ("secondary server", answers("", "", "", "y"), b"  Secondary server (host:port): "),
            ("wallet", answers("", "", "", "", ""), b"  Wallet address: "),
            ("wallet after a refusal", answers("", "", "", "", "", "garbage"), b"  Wallet address: "),
        ]
        for label, stdin, last in cases:
            with self.subTest(label):
                proc = self.wizard(stdin)
                self.assertEqual(proc.stderr, EOF_ERROR)
                self.assertEqual(proc.returncode, 1)
                self.assertTrue(proc.stdout.endswith(last), proc.stdout[-200:])
                self.assertFalse(self.config.exists(), "saved after end of input")
                self.assertFalse(self.config.parent.exists())

    def test_end_of_input_after_the_password_takes_its_default(self):
        # Questions with a default take it at end of input: the password
        # becomes x, and the wallet is what ends the run.
        proc = self.wizard(answers("", "", "", ""))
        self.assertTrue(proc.stdout.endswith(b"  Pool password (optional) [x]: \nStep 4/8 - Wallet address\n"
                                             b"  Enter the public VornCoin address that should receive mining "
                                             b"rewards.\n  VornMiner never asks for a private key, seed phrase, "
                                             b"or wallet password.\n  Wallet address: "), proc.stdout[-300:])
        self.assertEqual(proc.returncode, 1)


class WholeLineAnswers(WizardCase):
    """A pasted answer longer than what its question looks at is one answer:
    the transcript and the saved file are those of its looked-at prefix
    alone, and what follows never answers a later question. Each long answer
    ends in text that would change the run if it did."""

    def custom_run(self, port, **answer):
        """The answers of a run on the custom server 127.0.0.1:port, with the
        answer to the named questions replaced."""
        a = {"mode": "", "server menu": "2", "server": f"127.0.0.1:{port}", "tls": "", "secondary": "",
             "password": "", "wallet": WALLET, "worker": "", "profile": "", "test": "", "retry": "",
             "save": "", "start": ""}
        a.update(answer)
        extra = {"secondary": ["backup.example:4444", ""] if a["secondary"][:1] in "yY" and a["secondary"] else [],
                 "profile": ["y"] if a["profile"].startswith("4") else [],
                 "test": ["n"] if a["test"][:1] not in "nN" or not a["test"] else []}
        lines = [a["mode"], a["server menu"]]
        if a["server menu"].startswith("http"):
            lines.append("2")  # asked again after the refusal
        lines += [a["server"]]
        if a["server"].startswith(("a" * 10, "http")):
            lines.append(f"127.0.0.1:{port}")  # asked again
        lines += [a["tls"], a["secondary"], *extra["secondary"], a["password"], a["wallet"]]
        if a["wallet"] != WALLET:
            lines.append(WALLET)
        lines += [a["worker"], a["profile"], *extra["profile"], a["test"]]
        if a["test"][:1] not in "nN":
            lines.append(a["retry"])
        lines += [a["save"], a["start"]]
        return answers(*lines)

    def closed_port(self):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind(("127.0.0.1", 0))
        self.addCleanup(s.close)
        return s.getsockname()[1]

    def test_the_rest_of_a_long_answer_is_dropped(self):
        # (question, long answer, the prefix it is read as)
        cases = [
            ("mode", "2 " + "y" * 20, "2 " + "y" * 13),
            ("mode", "2x", "2x"),
            ("mode", "2\0x", "2"),  # a NUL byte ends the text looked at, not the line
            ("server menu", "http://127.0.0.1:40959", "http://127.0.0"),
            ("server", "a" * 190 + ".example:3333", "a" * 190 + ".exampl"),
            ("tls", "y" * 15 + "y", "y" * 15),
            ("secondary", "n" * 15 + "yes", "n" * 15),
            ("secondary", "y" * 15 + "backup.example:1", "y" * 15),
            ("password", "p" * 127 + "qqq", "p" * 127),
            ("wallet", "z" * 127 + WALLET, "z" * 127),
            ("worker", "w" * 127 + "3", "w" * 127),
            ("profile", "4" + " " * 14 + "y", "4" + " " * 14),
            ("profile", "5" + " " * 14 + "1", "5" + " " * 14),
            ("test", "y" * 15 + "y", "y" * 15),
            ("test", "n" * 15 + "n", "n" * 15),
            ("retry", "n" * 15 + "n", "n" * 15),
            ("save", "y" * 15 + "y", "y" * 15),
            ("start", "n" * 15 + "y", "n" * 15),
        ]
        port = self.closed_port()
        for question, long, prefix in cases:
            with self.subTest(question=question, answer=long[:20]):
                runs = []
                for answer in (long, prefix):
                    self.config.unlink(missing_ok=True)
                    proc = self.wizard(self.custom_run(port, **{question: answer}))
                    saved = self.config.read_bytes() if self.config.exists() else None
                    runs.append((proc.returncode, proc.stdout, saved))
                self.assertEqual(runs[0], runs[1])
                self.assertEqual(runs[0][0], 0, runs[0][1][-400:])

    def test_long_answers_to_the_saved_configuration_question(self):
        self.config.parent.mkdir(mode=0o700)
        saved = config_text(host="127.0.0.1", port=4444)
        for long, prefix, following in [("y" * 15 + "n", "y" * 15, ["", ""]),
                                        ("n" * 15 + "2", "n" * 15, list(pool_answers().decode().splitlines()))]:
            with self.subTest(answer=long):
                outs = []
                for answer in (long, prefix):
                    self.config.write_bytes(saved)
                    proc = self.wizard(answers(answer, *following))
                    outs.append((proc.returncode, proc.stdout, self.config.read_bytes()))
                self.assertEqual(outs[0], outs[1])

    def test_a_node_url_is_not_taken_as_a_pool(self):
        port = self.closed_port()
        proc = self.wizard(self.custom_run(port, server="http://127.0.0.1:18443"))
        self.assertIn(b"  Server (host:port):   a node's JSON-RPC (http://, https://) is given with --url or as "
                      b"host= in the configuration file\n  Please enter it as host:port, e.g. 203.0.113.10:3333\n"
                      b"  Server (host:port): ", proc.stdout)
        self.assertSaved(config_text(host="127.0.0.1", port=port))

    def test_pasted_url_at_the_server_menu_chooses_nothing(self):
        # The leftover "1:40959" used to choose the built-in pool unasked.
        port = self.closed_port()
        proc = self.wizard(self.custom_run(port, **{"server menu": "http://127.0.0.1:40959"}))
        self.assertIn(b"Select server (1-2) [1]:   please enter a number from 1 to 2\n"
                      b"Select server (1-2) [1]:   Server (host:port): ", proc.stdout)
        self.assertSaved(config_text(host="127.0.0.1", port=port))


class Profiles(WizardCase):
    CASES = [
        # (cpus, answers from the profile menu on, cpu_profile, threads, text that must appear)
        (8, [""], "balanced", 4, b"  Detected 8 logical processor(s).\n"),
        (8, ["1"], "eco", 2, b""),
        (8, ["3"], "performance", 6, b""),
        (8, ["4", "y"], "maximum", 8,
         b"  Maximum uses ALL logical processors and may make your system unresponsive. Continue? [y/N]: "),
        (8, ["4", ""], "balanced", 4, b""),
        (8, ["5", ""], "custom", 7, b"  Threads [7]: \n"),
        (8, ["5", "9", "3"], "custom", 3, b"  Threads [7]:   please enter a number from 1 to 8\n  Threads [7]: "),
        (6, ["1"], "eco", 2, b"  Detected 6 logical processor(s).\n"),
        (6, [""], "balanced", 3, b""),
        (6, ["3"], "performance", 5, b""),
        (1, ["1"], "eco", 1, b"  Detected 1 logical processor(s).\n"),
        (1, ["3"], "performance", 1, b""),
        (1, ["4", "y"], "maximum", 1, b""),
        (1, ["5", "2", ""], "custom", 1, b"  Threads [1]:   please enter a number from 1 to 1\n  Threads [1]: \n"),
    ]

    def test_profiles_by_processor_count(self):
        for cpus, replies, profile, threads, shown in self.CASES:
            with self.subTest(cpus=cpus, replies=replies):
                cpu_list = allowed_cpus(cpus)
                if cpu_list is None:
                    self.skipTest(f"needs {cpus} CPUs, this machine lets the test use "
                                  f"{len(os.sched_getaffinity(0))}")
                self.config.unlink(missing_ok=True)
                proc = self.wizard(pool_answers(profile=replies), cpus=cpu_list)
                self.assertIn(shown, proc.stdout, proc)
                self.assertIn(f"  CPU profile: {profile} ({threads} thread(s))\n".encode(), proc.stdout, proc)
                self.assertEndsNotStarted(proc)
                self.assertSaved(config_text(cpu_profile=profile, threads=threads))


class SavedConfiguration(WizardCase):
    def write_config(self, text):
        self.config.parent.mkdir(mode=0o700)
        self.config.write_bytes(text)

    def test_reusing_the_saved_configuration(self):
        # Read in any order with CR LF endings and unknown lines; the save
        # rewrites the same values in the writer's form.
        self.write_config(b"[saved]\r\nport=4444\r\nhost=127.0.0.1\r\nwallet=" + WALLET.encode() +
                          b"\r\nworker=box7\r\nthreads=3\r\nmode=solo\r\ncpu_profile=custom\r\n"
                          b"password=pw\r\ntls=1\r\nhost2=backup.example\r\nport2=5555\r\n")
        proc = self.wizard(answers("", "", ""))
        self.assertTranscript(proc, "wizard_reuse")
        self.assertEqual(proc.stderr, b"")
        self.assertEqual(proc.returncode, 0)
        self.assertSaved(config_text(mode="solo", host="127.0.0.1", port=4444, host2="backup.example",
                                     port2=5555, worker="box7", threads=3, cpu_profile="custom",
                                     password="pw", tls=1))

    def test_declining_the_saved_configuration_runs_the_steps(self):
        self.write_config(config_text(host="old.example", port=1))
        proc = self.wizard(answers("n") + pool_answers())
        self.assertIn(b"Use this saved configuration? [Y/n]: \nStep 1/8 - Mining mode\n", proc.stdout)
        self.assertEndsNotStarted(proc)
        self.assertSaved(config_text())

    def test_configuration_is_offered_only_with_host_port_and_wallet(self):
        for text in [config_text(wallet=""), config_text(port=0), config_text(host="")]:
            with self.subTest(text=text):
                shutil.rmtree(self.config.parent, ignore_errors=True)
                self.write_config(text)
                proc = self.wizard(pool_answers())
                self.assertNotIn(b"Found a saved configuration", proc.stdout)
                self.assertTranscript(proc, "wizard_pool_defaults")

    def test_unwritable_location_is_reported_and_the_wizard_goes_on(self):
        self.config.parent.write_bytes(b"a file where the directory should be")
        proc = self.wizard(pool_answers())
        self.assertIn(b"Save this configuration? [Y/n]: Could not save configuration (directory not writable?)\n"
                      + NOT_STARTED, proc.stdout)
        self.assertEqual(proc.returncode, 0)

    def test_declining_the_save_writes_nothing(self):
        proc = self.wizard(pool_answers(save="n"))
        self.assertIn(b"Save this configuration? [Y/n]: " + NOT_STARTED, proc.stdout)
        self.assertFalse(self.config.parent.exists())


class NamesOutsideTheCodePage(WizardCase):
    """User names outside the ANSI code page, common on Windows: the
    configuration is saved to and read from exactly the directory named."""
    NAMES = ["app_\u0416\u0430\u043d\u043d\u0430", "app_\u0141\u00f3d\u017a"]  # app_Жанна, app_Łódź

    def test_the_wizard_saves_into_the_named_directory(self):
        base = self.appdata
        for name in self.NAMES:
            with self.subTest(name=name):
                self.appdata = base / name
                self.appdata.mkdir()
                self.config = self.appdata / "VornMiner" / "config.txt"
                proc = self.wizard(pool_answers())
                self.assertTranscript(proc, "wizard_pool_defaults")
                self.assertEqual(proc.stderr, b"")
                self.assertSaved(config_text())
                self.assertEqual(sorted(p.name for p in base.iterdir()), sorted(self.NAMES[:self.NAMES.index(name) + 1]),
                                 "a file went into another directory")

    def test_config_option_reads_a_file_in_the_named_directory(self):
        for name in self.NAMES:
            with self.subTest(name=name):
                directory = self.appdata / name
                directory.mkdir()
                conf = directory / "m.conf"
                conf.write_bytes(b"host=127.0.0.1\nport=1\nthraeds=4\n")
                shown = appdata_value(conf)
                r = run("--config", shown)
                self.assertEqual(r.stderr, f"error: {shown}:3: unknown key 'thraeds'\n".encode(), r)
                self.assertEqual(r.status, 2)


def summary(host, port, tls=False, worker="rig1"):
    return (b"\n" + RULE + b" Configuration summary\n" + RULE +
            f"  Mode:        pool\n  Server:      {host}:{port}{' (TLS)' if tls else ''}\n"
            f"  Wallet:      {WALLET}\n  Worker:      {worker}\n  Password:    (set)\n"
            f"  CPU profile: balanced (1 thread(s))\n".encode() + RULE)


class ConnectionTest(certs.PkiFixture, WizardCase):
    def pool(self, **config):
        pool = Pool(job_interval=None, **config).start()
        self.addCleanup(pool.stop)
        return pool

    def closed_port(self):
        """A local port that refuses connections: bound, never listening."""
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind(("127.0.0.1", 0))
        self.addCleanup(s.close)
        return s.getsockname()[1]

    def test_failure_against_a_closed_port_then_defaults_at_end_of_input(self):
        # Input ends after the wallet: the rest on defaults, the test runs
        # (and fails), the server is kept, the configuration is saved, mining
        # is not started.
        port = self.closed_port()
        proc = self.wizard(answers("", "2", f"127.0.0.1:{port}", "", "", "", WALLET))
        self.assertIn(b"  Test the connection now? [Y/n]: "
                      + f"  Connecting to 127.0.0.1:{port} ...\n"
                        f"  FAILED: could not open a verified connection to 127.0.0.1:{port}: connection refused.\n"
                        "  Change the server and test again? [y/N]: ".encode()
                      + summary("127.0.0.1", port), proc.stdout)
        self.assertEndsNotStarted(proc)
        self.assertSaved(config_text(host="127.0.0.1", port=port))

    def http_server(self):
        """A loopback port that answers anything with an HTTP error, as a web
        server does to a TLS ClientHello."""
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(4)
        listener.settimeout(30)
        self.addCleanup(listener.close)

        def answer():
            try:
                conn, _ = listener.accept()
                with conn:
                    conn.recv(4096)
                    conn.sendall(b"HTTP/1.0 400 Bad Request\r\n\r\n")
                    time.sleep(0.2)
            except OSError:
                pass
        thread = threading.Thread(target=answer, daemon=True)
        thread.start()
        self.addCleanup(thread.join, 35)
        return listener.getsockname()[1]

    def silent_tls_pool(self, cert):
        """A TLS pool that must never see a line: nothing goes out in the
        clear after a failed verification."""
        pool = self.pool(tls=cert)
        self.addCleanup(lambda: self.assertEqual(pool.stats.lines_received, 0))
        return pool.port

    def test_failures_give_the_reason_the_command_line_gives(self):
        # (label, how to get a port, TLS answer, extra options, what follows
        # the connecting line: a regular expression)
        cases = [
            ("refused", lambda: self.closed_port(), "", [],
             r"  FAILED: could not open a verified connection to 127\.0\.0\.1:{port}: connection refused\.\n"),
            ("certificate not accepted", lambda: self.silent_tls_pool(self.pki.wrong_name), "y",
             ["--tls-ca", self.pki.ca_cert],
             r"  FAILED: could not open a verified connection to 127\.0\.0\.1:{port}: certificate not accepted: "
             r"[^\n]+\.\n"),
            ("not TLS", lambda: self.http_server(), "y", [],
             r"  FAILED: could not open a verified connection to 127\.0\.0\.1:{port}: this server does not speak "
             r"TLS \(remove --tls\)\.\n"),
            ("speaks TLS", lambda: self.pool(tls=self.pki.ip).port, "", ["--handshake-timeout", "3"],
             r"  Connection OK\. Subscribing and authorizing as '[^']+' \.\.\.\n"
             r"  Connected, but Stratum subscribe/authorize FAILED: this server speaks TLS: add --tls \(or write "
             r"the server as stratum\+ssl://127\.0\.0\.1:{port}\)\.\n"),
        ]
        for label, port_of, tls, extra, after in cases:
            with self.subTest(label):
                self.config.unlink(missing_ok=True)
                port = port_of()
                proc = self.wizard(custom_answers(f"127.0.0.1:{port}", tls=tls, retry="n"), extra=extra)
                connecting = re.escape(f"  Connecting to 127.0.0.1:{port}{' (TLS)' if tls else ''} ...\n")
                self.assertRegex(proc.stdout.decode(), connecting + after.format(port=port)
                                 + re.escape("  Change the server and test again? [y/N]: "
                                             + summary("127.0.0.1", port, tls=bool(tls)).decode()))
                self.assertNotIn(b"TCP connect or TLS", proc.stdout)
                self.assertEndsNotStarted(proc)

    def test_changing_the_server_after_a_failure_and_testing_again(self):
        closed = self.closed_port()
        pool = self.pool()
        stdin = answers("", "2", f"127.0.0.1:{closed}", "", "", "", WALLET, "", "", "",
                        "y", "2", f"127.0.0.1:{pool.port}", "",  # change the server, plain
                        "", "")
        proc = self.wizard(stdin)
        self.assertIn(f"  FAILED: could not open a verified connection to 127.0.0.1:{closed}: connection refused.\n"
                      "  Change the server and test again? [y/N]: "
                      "  1) Official VornCoin pool server (pool.vorncoin.org:3333) - verified publicly reachable.\n"
                      "  2) Custom Stratum server (your own gateway, or an operator-provided one)\n"
                      "     Note: an official SOLO endpoint is not yet publicly reachable; use Custom for solo.\n"
                      "Select server (1-2) [1]:   Server (host:port): "
                      "  Use TLS encryption for this connection? (only if the server has a TLS-enabled port) [y/N]: "
                      f"  Connecting to 127.0.0.1:{pool.port} ...\n"
                      f"  Connection OK. Subscribing and authorizing as '{WALLET}.rig1' ...\n"
                      "  SUCCESS: subscribed and authorized. The gateway accepted this worker.\n".encode()
                      + summary("127.0.0.1", pool.port), proc.stdout)
        self.assertEndsNotStarted(proc)
        self.assertSaved(config_text(host="127.0.0.1", port=pool.port))

    def test_success_against_the_test_pool(self):
        cases = [
            ("plain", {}, "", [], " ..."),
            ("TLS", {"tls": self.pki.ip}, "y", ["--tls-ca", self.pki.ca_cert], " (TLS) ..."),
        ]
        for label, config, tls, extra, connecting in cases:
            with self.subTest(label):
                self.config.unlink(missing_ok=True)  # else the next run is offered this one
                pool = self.pool(**config)
                proc = self.wizard(custom_answers(f"127.0.0.1:{pool.port}", tls=tls), extra=extra)
                ok = " and TLS-verified" if tls else ""
                self.assertIn(f"  Connecting to 127.0.0.1:{pool.port}{connecting}\n"
                              f"  Connection OK{ok}. Subscribing and authorizing as '{WALLET}.rig1' ...\n"
                              "  SUCCESS: subscribed and authorized. The gateway accepted this worker.\n".encode()
                              + summary("127.0.0.1", pool.port, tls=bool(tls)), proc.stdout)
                self.assertNotIn(b"tls:", proc.stdout)
                self.assertEndsNotStarted(proc)
                self.assertTrue(pool.wait_for(lambda: any(c.closed for c in pool.connections()), timeout=10),
                                "the test connection was not closed")
                conns = pool.connections()
                self.assertEqual(len(conns), 1)
                self.assertEqual(conns[0].worker, f"{WALLET}.rig1")
                self.assertEqual(conns[0].password, "x")
                self.assertTrue(conns[0].authorized)

    def refusing_proxy(self):
        """A SOCKS5 proxy on loopback that takes the greeting and CONNECT and
        answers "host unreachable"; the CONNECT requests it got."""
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(4)
        listener.settimeout(30)
        self.addCleanup(listener.close)
        requests = []

        def answer():
            try:
                conn, _ = listener.accept()
                with conn:
                    conn.recv(16)
                    conn.sendall(b"\x05\x00")
                    requests.append(conn.recv(300))
                    conn.sendall(b"\x05\x04\x00\x01" + bytes(6))
                    time.sleep(0.2)
            except OSError:
                pass
        thread = threading.Thread(target=answer, daemon=True)
        thread.start()
        self.addCleanup(thread.join, 35)
        return listener.getsockname()[1], requests

    def test_the_test_connection_goes_through_the_proxy(self):
        # The pool is up, but the test goes to the proxy, which refuses it,
        # or to a proxy that is down: never around it.
        pool = self.pool()
        proxy_port, requests = self.refusing_proxy()
        closed = self.closed_port()
        cases = [
            ("refused by the proxy", proxy_port, "connection refused by the proxy (host unreachable)"),
            ("proxy down", closed, "connection refused"),
        ]
        for label, port, why in cases:
            with self.subTest(label):
                self.config.unlink(missing_ok=True)
                proc = self.wizard(custom_answers(f"127.0.0.1:{pool.port}", retry="n"),
                                   extra=["--proxy", f"socks5://127.0.0.1:{port}"])
                self.assertIn(f"  Connecting to 127.0.0.1:{pool.port} ...\n"
                              f"  FAILED: could not open a verified connection to 127.0.0.1:{pool.port}: "
                              f"proxy 127.0.0.1:{port}: {why}.\n".encode(), proc.stdout)
                self.assertEndsNotStarted(proc)
        self.assertEqual(pool.connections(), [])
        name = b"127.0.0.1"
        self.assertEqual(requests, [b"\x05\x01\x00\x03" + bytes([len(name)]) + name + pool.port.to_bytes(2, "big")])

    def test_refused_authorization_is_reported(self):
        pool = self.pool(authorize_result=False)
        proc = self.wizard(custom_answers(f"127.0.0.1:{pool.port}", password="pw", retry="n"))
        self.assertIn(f"  Connection OK. Subscribing and authorizing as '{WALLET}.rig1' ...\n"
                      "  Connected, but Stratum subscribe/authorize FAILED (see stderr above).\n"
                      "  Note: a successful connection alone does not mean mining will work.\n"
                      "  Change the server and test again? [y/N]: ".encode()
                      + summary("127.0.0.1", pool.port), proc.stdout)
        self.assertIn(b"authorize rejected: ", proc.stderr)
        # The hint names the server the test connected to.
        self.assertIn(f"hint: 127.0.0.1:{pool.port} refused the worker '{WALLET}.rig1': ".encode(), proc.stderr)
        self.assertEqual(pool.connections()[0].password, "pw")
        self.assertEndsNotStarted(proc)


class StartMining(WizardCase):
    def test_start_from_the_wizard_then_stop(self):
        pool = Pool(job_interval=None).start()
        self.addCleanup(pool.stop)
        # Custom profile with 1 thread; skip the connection test; do not save.
        stdin = custom_answers(f"127.0.0.1:{pool.port}", profile=("5", "1"), test="n", save="n", start="y")
        env = self.env()
        proc = subprocess.Popen(self.command([], None, env), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=env)
        try:
            proc.stdin.write(stdin)
            proc.stdin.flush()
            shares = pool.wait_for(lambda: pool.stats.verified >= 2, timeout=60)
            proc.stdin.write(b"STOP\n")
            proc.stdin.flush()
            status = proc.wait(20)
            out, err = proc.communicate(timeout=10)
            out, err = text_lines(out), text_lines(err)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait(10)
        self.assertTrue(shares, f"no verified shares; stderr:\n{err.decode()[-2000:]}")
        self.assertEqual(status, 0, err.decode()[-2000:])
        self.assertTrue(out.endswith(b"Start mining now? [y/N]: "), out[-300:])
        self.assertIn(b"[ctrl] stop requested\n", err)
        self.assertFalse(self.config.exists())
        conns = pool.connections()
        self.assertEqual(conns[0].worker, f"{WALLET}.rig1")
        self.assertTrue(all(s.worker == f"{WALLET}.rig1" for s in pool.shares()))


if __name__ == "__main__":
    unittest.main()
