"""Share replies as the statistics line counts them."""
import time
import unittest

from e2e import STATS, E2ETestCase

# What each forced reply counts as: accepted, rejected, stale or dup (None: nothing).
FORCED = [("accept", "accepted"), ("stale", "stale"), ("duplicate", "dup"), ("low", "rejected"),
          ("other", "rejected"), ("error_object", "rejected"), ("false_null", "rejected"),
          ("null", None)]


class ReplyCounting(E2ETestCase):
    def test_every_reply_kind_counts_as_the_statistics_show(self):
        pool = self.pool(job_interval=None, forced_replies=tuple(name for name, _ in FORCED))
        miner = self.mine(pool)
        self.assertEventually(lambda: pool.stats.submits >= len(FORCED), "the forced replies sent", timeout=60)
        miner.send("PAUSE")
        self.assertLine(miner, r"^\[ctrl\] paused")
        # Shares in flight when the pause began still arrive and get normal replies.
        time.sleep(1.0)
        want = {"accepted": 0, "rejected": 0, "stale": 0, "dup": 0}
        for i, s in enumerate(pool.shares()):
            kind = FORCED[i][1] if i < len(FORCED) else {"accepted": "accepted", "duplicate": "dup",
                                                           "stale": "stale"}.get(s.verdict, "rejected")
            if kind:
                want[kind] += 1
        # The first statistics line comes 10 s after the session started.
        start = miner.index_of(r"^\[ctrl\] paused")
        m = STATS.match(self.assertLine(miner, r"^\[stats\] ", timeout=25, start=start).string)
        self.assertIsNotNone(m)
        got = {"accepted": int(m.group(2)), "rejected": int(m.group(3)), "stale": int(m.group(4)),
               "dup": int(m.group(5))}
        self.assertEqual(got, want)
        # A share meets the test network's target now and then (about one in
        # 2000 at this difficulty): blocks counts exactly those.
        self.assertEqual(int(m.group(6)), sum(1 for s in pool.shares() if s.block))
        self.assertEqual(m.group(7), "0.000500")
        miner.send("STOP")
        self.assertStops(miner)

    def test_first_statistics_line_has_a_rate_and_so_has_the_next(self):
        pool = self.pool(job_interval=None, difficulty=1.0)
        miner = self.mine(pool, "--difficulty", "0.5")
        first = STATS.match(self.assertLine(miner, r"^\[stats\] ", timeout=25).string)
        self.assertGreater(float(first.group(1)), 0.0, "the first line's rate is over the time since the start")
        second = STATS.match(self.assertLine(miner, r"^\[stats\] ", timeout=25,
                                             start=miner.index_of(r"^\[stats\] ") + 1).string)
        self.assertGreater(float(second.group(1)), 0.0)
        self.assertEqual(second.group(7), "1.000000", "the pool's difficulty replaced --difficulty")
        miner.send("STOP")
        self.assertStops(miner)

    def test_difficulty_option_starts_each_session(self):
        # A pool that never sends a difficulty: --difficulty stays in force.
        pool = self.pool(job_interval=None, difficulty=None)
        miner = self.mine(pool, "--difficulty", "0.5")
        m = STATS.match(self.assertLine(miner, r"^\[stats\] ", timeout=25).string)
        self.assertEqual(m.group(7), "0.500000")
        miner.send("STOP")
        self.assertStops(miner)


if __name__ == "__main__":
    unittest.main()
