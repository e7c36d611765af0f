"""--log-file in a real mining run: every standard-error line also in the
file, whole and time-stamped, appended to what was there; SIGUSR1 reopens
it after a move (POSIX); a file that cannot be written is said once and
mining goes on; one that cannot be opened stops the start."""
import datetime
import os
import pathlib
import re
import shutil
import signal
import tempfile
import time
import unittest

from e2e import WINDOWS, E2ETestCase

STAMP = re.compile(r"^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z) (.*)$")


def stamped_lines(path, skip=0):
    """[(datetime, text)] of the file after its first `skip` lines; fails on
    a line without its stamp."""
    out = []
    for line in pathlib.Path(path).read_text(encoding="utf-8", errors="replace").splitlines()[skip:]:
        m = STAMP.match(line)
        assert m, f"a line without its time stamp: {line!r}"
        when = datetime.datetime.strptime(m.group(1), "%Y-%m-%dT%H:%M:%S.%fZ").replace(tzinfo=datetime.timezone.utc)
        out.append((when, m.group(2)))
    return out


class LogFile(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.dir = pathlib.Path(tempfile.mkdtemp(prefix="vorn-log-"))
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_every_stderr_line_goes_to_the_file(self):
        log = self.dir / "miner.log"
        log.write_text("an earlier run's line\n")
        pool = self.pool()
        started = datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(seconds=5)
        m = self.mine(pool, "--log-file", str(log))
        self.assertLine(m, r"^connected to ")
        self.assertEventually(lambda: pool.stats.verified >= 1, "a verified share", timeout=40)
        m.send("PAUSE")
        self.assertLine(m, r"^\[ctrl\] paused")
        m.send("STOP")
        self.assertStops(m)
        self.assertEqual(log.read_text().splitlines()[0], "an earlier run's line", "appended, not replaced")
        lines = stamped_lines(log, skip=1)
        self.assertEqual([text for _, text in lines], m.lines(), "the file holds exactly the stderr lines")
        ended = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(seconds=5)
        self.assertTrue(all(started <= when <= ended for when, _ in lines), "UTC times of this run")
        self.assertEqual([when for when, _ in lines], sorted(when for when, _ in lines))
        self.assertTrue(lines[-1][1].startswith("[summary] "), "the last line is in before the exit")
        self.assertSharesClean(pool)

    @unittest.skipIf(WINDOWS, "SIGUSR1 is POSIX")
    def test_sigusr1_reopens_the_file_after_a_move(self):
        log = self.dir / "miner.log"
        pool = self.pool()
        m = self.mine(pool, "--log-file", str(log))
        self.assertLine(m, r"^connected to ")
        log.rename(self.dir / "miner.log.1")
        m.signal(signal.SIGUSR1)
        time.sleep(0.3)
        m.send("PAUSE")
        self.assertLine(m, r"^\[ctrl\] paused")
        m.send("STOP")
        self.assertStops(m)
        old = [text for _, text in stamped_lines(self.dir / "miner.log.1")]
        new = [text for _, text in stamped_lines(log)]
        self.assertIn("[ctrl] paused (hashing stopped, connection kept alive)", new)
        self.assertEqual(old + new, m.lines(), "no line lost or doubled across the move")

    @unittest.skipIf(WINDOWS or not os.path.exists("/dev/full"), "needs /dev/full")
    def test_a_failing_write_is_said_once_and_mining_goes_on(self):
        pool = self.pool()
        m = self.mine(pool, "--log-file", "/dev/full")
        self.assertEventually(lambda: pool.stats.verified >= 3, "shares despite the full log", timeout=40)
        m.send("STOP")
        self.assertStops(m)
        said = [line for line in m.lines() if "--log-file /dev/full" in line]
        self.assertEqual(said, ["[warn] --log-file /dev/full: cannot write to it (No space left on device); "
                                "mining goes on"])
        self.assertSharesClean(pool)

    def test_a_file_that_cannot_be_opened_stops_the_start(self):
        pool = self.pool()
        path = self.dir / "no such folder" / "miner.log"
        m = self.mine(pool, "--log-file", str(path))
        self.assertStops(m, status=2)
        (line,) = m.lines()
        self.assertTrue(line.startswith(f"error: --log-file {path}: cannot open it ("), line)


if __name__ == "__main__":
    unittest.main()
