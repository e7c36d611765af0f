"""What the hostile-pool tests share: STOP within 2 s, clean shares at the
pool, the miner's last statistics line."""
import re
import time

from e2e import E2ETestCase

import certs  # noqa: E402  (tests/pool is on the path once e2e is imported)

CONNECTED = r"^connected to 127\.0\.0\.1:%d, worker="
STATS = re.compile(r"^\[stats\] hashrate=(\d+\.\d) H/s accepted=(\d+) rejected=(\d+) stale=(\d+) "
                   r"dup=(\d+) blocks=(\d+) diff=(\d+\.\d{6})$")


class HostileCase(certs.PkiFixture, E2ETestCase):
    def assertStopsFast(self, miner, how="STOP"):
        """STOP (or a signal) ends the miner within 2 s, with status 0."""
        start = time.monotonic()
        if how == "STOP":
            miner.send("STOP")
        else:
            miner.signal(how)
        self.assertEqual(miner.wait(5), 0, "exit status; last lines:\n" + "\n".join(miner.lines()[-20:]))
        self.assertLess(time.monotonic() - start, 2.0, "the miner took too long to stop")

    def assertSharesClean(self, *pools):
        """Every share the pools received verifies, none twice."""
        for pool in pools:
            shares = pool.shares()
            self.assertTrue(all(s.verdict == "accepted" for s in shares),
                            [(s.verdict, s.reason) for s in shares if s.verdict != "accepted"])
            keys = [(s.job_id, s.en1, s.en2, s.ntime, s.nonce) for s in shares]
            self.assertEqual(len(keys), len(set(keys)), "a share was submitted twice")

    def last_stats(self, miner):
        lines = [line for line in miner.lines() if STATS.match(line)]
        self.assertTrue(lines, "no statistics line yet")
        m = STATS.match(lines[-1])
        return {"accepted": int(m.group(2)), "rejected": int(m.group(3)), "stale": int(m.group(4)),
                "dup": int(m.group(5)), "blocks": int(m.group(6))}
