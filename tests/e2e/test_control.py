"""The control console and the stop paths of a live session."""
import signal
import time
import unittest

from e2e import E2ETestCase, wait_until

# Main thread, console thread and message reader besides the workers.
FIXED_THREADS = 3


class ControlConsole(E2ETestCase):
    def start(self, threads=2):
        pool = self.pool(job_interval=None)
        miner = self.mine(pool, threads=threads)
        self.assertEventually(lambda: pool.stats.verified >= 1, "mining before the commands", timeout=40)
        return pool, miner

    def test_pause_holds_shares_and_keeps_the_connection(self):
        pool, miner = self.start()
        miner.send("pause")
        self.assertLine(miner, r"^\[ctrl\] paused \(hashing stopped, connection kept alive\)$")
        time.sleep(1.0)  # shares found just before the pause still arrive
        held = pool.stats.submits
        time.sleep(3.0)
        self.assertEqual(pool.stats.submits, held, "no shares while paused")
        self.assertEqual(pool.stats.connections, 1)
        self.assertEqual(pool.connections()[0].closed, None)
        miner.send("Resume")
        self.assertLine(miner, r"^\[ctrl\] resumed$")
        self.assertEventually(lambda: pool.stats.submits > held, "shares after RESUME", timeout=40)
        miner.send("STOP")
        self.assertStops(miner)

    def test_thread_count_change_is_kept_across_a_restart(self):
        pool, miner = self.start(threads=2)
        self.assertEventually(lambda: miner.threads() == FIXED_THREADS + 2, "2 workers running", timeout=10)
        miner.send("THREADS 3")
        self.assertLine(miner, r"^\[ctrl\] thread count change requested -> 3$")
        self.assertLine(miner, r"^\[ctrl\] now running 3 thread\(s\)$")
        self.assertEventually(lambda: miner.threads() == FIXED_THREADS + 3, "3 workers running", timeout=10)
        miner.send("RESTART")
        self.assertLine(miner, r"^\[ctrl\] restarting connection$")
        self.assertLine(miner, r"^disconnected; reconnecting\.\.\.$")
        self.assertEventually(lambda: pool.stats.connections == 2, "a new connection", timeout=15)
        self.assertEventually(lambda: miner.threads() == FIXED_THREADS + 3, "still 3 workers", timeout=15)
        miner.send("THREADS 3")  # the running count: nothing to do
        self.assertLine(miner, r"^\[ctrl\] thread count change requested -> 3$",
                        start=miner.index_of(r"^disconnected"))
        time.sleep(0.5)
        self.assertEqual(miner.count(r"^\[ctrl\] now running"), 1)
        miner.send("STOP")
        self.assertStops(miner)

    def test_stop_ends_without_a_disconnect_line(self):
        pool, miner = self.start()
        miner.send("STOP")
        self.assertLine(miner, r"^\[ctrl\] stop requested$")
        self.assertStops(miner, timeout=5)
        self.assertEqual(miner.count(r"^disconnected"), 0)

    def test_signals_stop_the_miner_at_once(self):
        # SIGHUP: the terminal went away (a closed SSH session).
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                pool, miner = self.start()
                miner.signal(sig)
                self.assertStops(miner, timeout=3)
                self.assertEqual(miner.count(r"^disconnected"), 0)

    def test_closed_stdin_keeps_mining(self):
        pool, miner = self.start()
        miner.close_stdin()
        mark = pool.stats.verified
        self.assertEventually(lambda: pool.stats.verified > mark + 1, "shares after stdin closed", timeout=40)
        self.assertIsNone(miner.wait(0.5), "still running")
        miner.signal(signal.SIGTERM)
        self.assertStops(miner, timeout=3)

    def test_unrecognised_and_silent_lines(self):
        pool, miner = self.start()
        for line in ("HELLO", " PAUSE", "THREADS", "THREADS8", "", "\r", "THREADS 0", "THREADS 999",
                     "THREADS abc"):
            miner.send(line)
        miner.send("RESUME")  # a marker: lines are handled in order
        self.assertLine(miner, r"^\[ctrl\] resumed$")
        ctrl = [l for l in miner.lines() if l.startswith("[ctrl]")]
        self.assertEqual(ctrl, ["[ctrl] unrecognized command: HELLO", "[ctrl] unrecognized command:  PAUSE",
                                "[ctrl] unrecognized command: THREADS", "[ctrl] unrecognized command: THREADS8",
                                "[ctrl] resumed"])
        miner.send("STOP")
        self.assertStops(miner)


if __name__ == "__main__":
    unittest.main()
