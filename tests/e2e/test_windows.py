"""What only the Windows build does: the configuration lives in
%APPDATA%\\VornMiner\\config.txt, written in text mode (CR LF), the default
worker name is COMPUTERNAME, and without APPDATA there is no configuration
at all. Runs vornminer.exe under Wine; elsewhere every test is skipped."""
import getpass
import json
import os
import pathlib
import re
import shutil
import subprocess
import tempfile
import unittest

from e2e import RUNNER, WALLET, WINDOWS, E2ETestCase, windows_path
from test_api import get

SAVED = re.compile(r"Saved to (.*\\VornMiner\\config\.txt)$")
NOT_SAVED = "Could not save configuration (directory not writable?)"


def answers(port, save="", start="n"):
    """Mode pool, a custom server on loopback, plain, no secondary, default
    password, the wallet, the default worker, a custom profile of 2 threads,
    no test connection; then the save and start answers."""
    return ["", "2", f"127.0.0.1:{port}", "", "", "", WALLET, "", "5", "2", "n", save, start]


def config_bytes(port, worker):
    lines = ["mode=pool", "host=127.0.0.1", f"port={port}", "host2=", "port2=0", f"wallet={WALLET}",
             f"worker={worker}", "threads=2", "cpu_profile=custom", "password=x", "tls=0", "tls2=0"]
    return "".join(line + "\r\n" for line in lines).encode()


def wine_drive_c():
    prefix = os.environ.get("WINEPREFIX") or os.path.join(os.path.expanduser("~"), ".wine")
    return pathlib.Path(prefix) / "drive_c"


def local_path(windows):
    """The local file behind a C: path of the Wine prefix."""
    drive, _, rest = windows.partition(":")
    if drive.upper() != "C":
        raise AssertionError(f"not on drive C: {windows}")
    return wine_drive_c().joinpath(*[p for p in rest.split("\\") if p])


@unittest.skipUnless(WINDOWS, "the Windows build's own behaviour (vornminer.exe under Wine)")
class WindowsConfiguration(E2ETestCase):
    def wizard(self, lines, env=None):
        """One wizard run to its end; its standard output lines."""
        miner = self.miner("--wizard", env=env)
        for line in lines:
            miner.send(line)
        miner.close_stdin()
        self.assertStops(miner, timeout=30)
        return miner.stdout_lines()

    def test_wizard_saves_to_appdata_with_crlf_and_mining_starts_from_the_file(self):
        appdata = pathlib.Path(tempfile.mkdtemp(prefix="vorn-appdata-"))
        self.addCleanup(shutil.rmtree, appdata, True)
        env = {"APPDATA": windows_path(appdata), "COMPUTERNAME": "box7"}
        pool = self.pool(job_interval=None)

        out = self.wizard(answers(pool.port), env)
        config = appdata / "VornMiner" / "config.txt"
        self.assertIn(f"Saved to {windows_path(appdata)}\\VornMiner\\config.txt\n", "\n".join(out) + "\n")
        self.assertEqual(config.read_bytes(), config_bytes(pool.port, "box7"))

        # Reuse the saved configuration, save it again, start mining.
        miner = self.miner("--wizard", env=env)
        for line in ("y", "", "y"):
            miner.send(line)
        self.assertEventually(lambda: pool.stats.verified >= 2, "two verified shares", timeout=60)
        miner.send("STOP")
        self.assertStops(miner)
        self.assertSharesClean(pool, require=True)
        self.assertEqual({s.worker for s in pool.shares()}, {f"{WALLET}.box7"})
        self.assertEqual(config.read_bytes(), config_bytes(pool.port, "box7"))

    def test_default_appdata_is_the_roaming_profile_folder(self):
        # Left to Wine, APPDATA is the user's C:\users\<name>\AppData\Roaming.
        pool = self.pool(job_interval=None)
        out = self.wizard(answers(pool.port, start="n"))
        saved = [m.group(1) for m in map(SAVED.search, out) if m]
        self.assertEqual(len(saved), 1, out)
        self.assertRegex(saved[0], r"^C:\\users\\[^\\]+\\AppData\\Roaming\\VornMiner\\config\.txt$")
        config = local_path(saved[0])
        self.addCleanup(shutil.rmtree, config.parent, True)
        data = config.read_bytes()
        self.assertTrue(data.startswith(b"mode=pool\r\nhost=127.0.0.1\r\n"), data)
        self.assertEqual(data.count(b"\n"), data.count(b"\r\n"), "every line ends in CR LF")
        self.assertEqual(data.count(b"\r\n"), 12)

    def test_without_appdata_nothing_is_read_or_saved(self):
        # A usable configuration where the profile keeps it is not read when
        # APPDATA is unset, and nothing is written there.
        config = wine_drive_c() / "users" / getpass.getuser() / "AppData" / "Roaming" / "VornMiner" / "config.txt"
        config.parent.mkdir(parents=True, exist_ok=True)
        self.addCleanup(shutil.rmtree, config.parent, True)
        config.write_bytes(config_bytes(3333, "old"))
        pool = self.pool(job_interval=None)
        out = self.wizard(answers(pool.port), {"APPDATA": "", "COMPUTERNAME": "box7"})
        text = "\n".join(out)
        self.assertNotIn("Found a saved configuration", text)
        self.assertIn("Step 1/8 - Mining mode", text)
        self.assertIn(NOT_SAVED, text)
        self.assertFalse(any(SAVED.search(line) for line in out), out)
        self.assertEqual(config.read_bytes(), config_bytes(3333, "old"))


@unittest.skipUnless(WINDOWS, "the Windows build's own behaviour (vornminer.exe under Wine)")
class WindowsMonitoring(E2ETestCase):
    """The status page's data and the log file of vornminer.exe: the file is
    readable by another Windows program while the miner writes it."""

    def test_status_data_and_a_log_file_others_can_read(self):
        folder = pathlib.Path(tempfile.mkdtemp(prefix="vorn-winlog-"))
        self.addCleanup(shutil.rmtree, folder, True)
        log = folder / "miner.log"
        pool = self.pool()
        miner = self.mine(pool, "--api", "127.0.0.1:0", "--log-file", windows_path(log))
        port = int(self.assertLine(miner, r"^\[api\] serving .* http://127\.0\.0\.1:(\d+)/").group(1))
        self.assertEventually(lambda: pool.stats.verified >= 1, "a verified share", timeout=60)
        status, body = get(port, "/status")
        self.assertEqual(status, 200)
        data = json.loads(body)
        self.assertEqual(data["summary"]["pool"]["endpoint"], f"127.0.0.1:{pool.port}")
        self.assertEqual((data["state"], data["failing_over"]), ("mining", False))
        self.assertEqual([e["kind"] for e in data["events"]][:1], ["connected"])
        self.assertEqual(data["servers"][0]["server"], f"127.0.0.1:{pool.port}")
        status, page = get(port, "/")
        self.assertEqual(status, 200)
        self.assertIn("<canvas id=\"chart\"", page)

        # Another Windows program reads the file while the miner has it open
        # for writing (copy reads with every sharing mode, as log viewers do).
        copy = folder / "copy.log"
        done = subprocess.run([*RUNNER, "cmd.exe", "/c", "copy", "/b", windows_path(log), windows_path(copy)],
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, (done.stdout[-500:], done.stderr[-500:]))
        self.assertIn(b"connected to 127.0.0.1:", copy.read_bytes())
        miner.send("STOP")
        self.assertStops(miner, timeout=30)
        raw = log.read_bytes()
        self.assertTrue(raw.endswith(b"\r\n"), raw[-80:])
        lines = raw.decode().split("\r\n")[:-1]
        self.assertEqual([re.sub(r"^\S+Z ", "", line) for line in lines], miner.lines())
        self.assertTrue(all(re.match(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z ", line) for line in lines))


if __name__ == "__main__":
    unittest.main()
