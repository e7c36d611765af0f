"""A real mining run: every share verifies at the pool, in the exact submit
form, never twice; extranonce, difficulty and job changes take effect."""
import re
import unittest

from e2e import E2ETestCase, WORKER

SUBMIT = re.compile(rb'^\{"id":(\d+),"method":"mining\.submit","params":\["' + re.escape(WORKER.encode()) +
                    rb'","[^"]+","[0-9a-f]{2,32}","[0-9a-f]{8}","[0-9a-f]{8}"\]\}$')


class MiningRun(E2ETestCase):
    def test_shares_verify_in_exact_form_and_are_never_repeated(self):
        pool = self.pool(job_interval=2.0)
        miner = self.mine(pool, threads=3)
        self.assertLine(miner, r"^connected to 127\.0\.0\.1:\d+, worker=" + re.escape(WORKER) + "$")
        self.assertEventually(lambda: pool.stats.verified >= 20 and len({s.job_id for s in pool.shares()}) > 1,
                              "20 verified shares over more than one job", timeout=60)
        miner.send("STOP")
        self.assertStops(miner)
        shares = pool.shares()
        self.assertTrue(all(s.verdict == "accepted" for s in shares), [s for s in shares if s.verdict != "accepted"])
        self.assertTrue(all(s.exact_form for s in shares))
        ids = []
        for s in shares:
            self.assertRegex(s.line, SUBMIT)
            ids.append(int(SUBMIT.match(s.line).group(1)))
        self.assertGreaterEqual(ids[0], 100)
        self.assertEqual(ids, list(range(ids[0], ids[0] + len(ids))), "each submit carries the next id")
        keys = [(s.job_id, s.en2, s.ntime, s.nonce) for s in shares]
        self.assertEqual(len(keys), len(set(keys)), "a share was submitted twice")
        self.assertGreater(len({s.job_id for s in shares}), 1, "shares for more than one job")

    def test_set_extranonce_applies_to_the_next_job(self):
        # Sent whether or not the miner asked for it, as some pools do.
        pool = self.pool(job_interval=None, set_extranonce_unsubscribed=True)
        miner = self.mine(pool)
        self.assertEventually(lambda: pool.stats.verified >= 2, "shares before the change", timeout=40)
        pool.send_set_extranonce("cafebabe", 2)
        self.assertLine(miner, r"^\[extranonce\] updated: en1=cafebabe en2_size=2$")
        pool.new_job()
        self.assertEventually(lambda: any(s.en1 == "cafebabe" for s in pool.shares()),
                              "a share with the new extranonce1", timeout=40)
        miner.send("STOP")
        self.assertStops(miner)
        after = [s for s in pool.shares() if s.en1 == "cafebabe"]
        self.assertTrue(all(len(s.en2) == 4 and s.verdict == "accepted" for s in after), after)

    def test_set_difficulty_changes_the_share_target(self):
        pool = self.pool(job_interval=None)
        miner = self.mine(pool)
        self.assertLine(miner, r"^\[diff\] share difficulty -> 0\.00050000 \(target top-limb=000007cff8300000\)$")
        self.assertEventually(lambda: pool.stats.verified >= 2, "shares at the first difficulty", timeout=40)
        pool.send_set_difficulty(0.001)
        self.assertLine(miner, r"^\[diff\] share difficulty -> 0\.00100000 \(target top-limb=000003e7fc180000\)$")
        mark = len(pool.shares())
        self.assertEventually(lambda: len(pool.shares()) >= mark + 3, "shares at the new difficulty", timeout=60)
        miner.send("STOP")
        self.assertStops(miner)
        late = pool.shares()[mark + 1:]
        self.assertTrue(all(s.verdict == "accepted" and s.difficulty == 0.001 for s in late), late)

    def test_new_notify_moves_shares_to_the_new_job(self):
        pool = self.pool(job_interval=None)
        miner = self.mine(pool)
        self.assertEventually(lambda: pool.stats.verified >= 1, "a share on the first job", timeout=40)
        first = pool.shares()[0].job_id
        job = pool.new_job()
        self.assertLine(miner, r"^\[job\] id=" + re.escape(job.job_id) + " nbranch=3 bits=1d00ffff ")
        self.assertEventually(lambda: any(s.job_id == job.job_id for s in pool.shares()),
                              "a share on the new job", timeout=40)
        miner.send("STOP")
        self.assertStops(miner)
        ids = [s.job_id for s in pool.shares()]
        switched = ids.index(job.job_id)
        self.assertEqual(set(ids[:switched]) | {first}, {first})
        self.assertTrue(all(s.verdict == "accepted" for s in pool.shares()))


if __name__ == "__main__":
    unittest.main()
