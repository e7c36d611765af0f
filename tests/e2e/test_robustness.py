"""Bad lines from the pool are reported and dropped; the session goes on."""
import unittest

from e2e import E2ETestCase
from vornpool import MALFORMED_LINES, oversized_line


class BadPoolLines(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.pool_ = self.pool(job_interval=None)
        self.miner_ = self.mine(self.pool_)
        self.assertEventually(lambda: self.pool_.stats.verified >= 1, "mining before the bad lines", timeout=40)

    def tearDown(self):
        try:
            self.miner_.send("STOP")
            self.assertStops(self.miner_)
        finally:
            super().tearDown()

    def still_mining(self):
        mark = self.pool_.stats.verified
        self.assertEventually(lambda: self.pool_.stats.verified > mark, "shares after the bad line", timeout=40)
        self.assertEqual(self.pool_.stats.connections, 1, "the connection was kept")
        self.assertTrue(all(s.verdict == "accepted" for s in self.pool_.shares()))

    def test_oversized_line_is_drained_and_the_next_line_handled(self):
        self.pool_.send_raw(oversized_line(9000))
        self.assertLine(self.miner_, r"^\[warn\] oversized line \(8191 bytes\) drained, not parsed$")
        self.pool_.send_set_difficulty(0.0006)
        self.assertLine(self.miner_, r"^\[diff\] share difficulty -> 0\.00060000 ")
        self.still_mining()

    def test_unparsable_lines(self):
        self.pool_.send_raw(b'{"id":null,"method":"mining.notify","params":["1",\n')
        self.assertLine(self.miner_, r"^\[job\] malformed notify line, skipped$")
        for line in MALFORMED_LINES:
            self.pool_.send_raw(line)
        self.still_mining()
        self.assertEqual(self.miner_.count(r"^\[job\] malformed notify line, skipped$"), 2,
                         "only unparsable lines naming mining.notify are reported")

    def test_invalid_notify_keeps_the_old_job(self):
        job = self.pool_.current_job()
        self.pool_.send_notify(["bad", "00" * 31, "01", "02", [], "20000000", "1d00ffff", "65a1b2c3", True])
        self.assertLine(self.miner_, r"^\[job\] malformed/invalid notify, skipped$")
        self.still_mining()
        self.assertTrue(all(s.job_id == job.job_id for s in self.pool_.shares()))

    def test_malformed_set_extranonce_is_ignored(self):
        for params in (["abcde"], [], [12345678], ["aabbccdd", 17]):
            self.pool_.send_json({"id": None, "method": "mining.set_extranonce", "params": params})
        self.pool_.send_json({"id": None, "method": "mining.set_extranonce"})
        self.assertLine(self.miner_, r"^\[extranonce\] malformed mining\.set_extranonce, ignored$")
        self.assertEventually(
            lambda: self.miner_.count(r"^\[extranonce\] malformed mining\.set_extranonce, ignored$") == 5,
            "each malformed set_extranonce reported", timeout=10)
        self.pool_.new_job()
        self.still_mining()

    def test_difficulty_values_that_change_nothing(self):
        # Each is ignored with one line saying so; the share target stays.
        for value in (0, -1, "2"):
            self.pool_.send_json({"id": None, "method": "mining.set_difficulty", "params": [value]})
        self.pool_.send_json({"id": None, "method": "mining.set_difficulty", "params": []})
        for raw in (b"1e400", b"NaN", b"Infinity"):
            self.pool_.send_raw(b'{"id":null,"method":"mining.set_difficulty","params":[' + raw + b"]}\n")
        self.pool_.send_set_difficulty(True)
        self.assertLine(self.miner_, r"^\[diff\] share difficulty -> 1\.00000000 \(target top-limb=00000000ffff0000\)$")
        self.assertEqual(self.miner_.count(r"^\[diff\] share difficulty -> "), 2, "only the first and the true one")
        self.assertEqual(self.miner_.count(
            r"^\[diff\] mining\.set_difficulty ignored: the difficulty must be a finite number above 0$"), 5)
        self.assertEqual(self.miner_.count(r"^\[diff\] malformed mining\.set_difficulty line, ignored$"), 2)


if __name__ == "__main__":
    unittest.main()
