"""What the hostile-pool tests share: certificates for TLS pools and the
miner's last statistics line (STOP within 2 s and clean shares at the pool
are checked by E2ETestCase)."""
from e2e import STATS, E2ETestCase

import certs  # noqa: E402  (tests/pool is on the path once e2e is imported)

CONNECTED = r"^connected to 127\.0\.0\.1:%d, worker="

class HostileCase(certs.PkiFixture, E2ETestCase):
    def last_stats(self, miner):
        lines = [line for line in miner.lines() if STATS.match(line)]
        self.assertTrue(lines, "no statistics line yet")
        m = STATS.match(lines[-1])
        return {"accepted": int(m.group(2)), "rejected": int(m.group(3)), "stale": int(m.group(4)),
                "dup": int(m.group(5)), "blocks": int(m.group(6))}
