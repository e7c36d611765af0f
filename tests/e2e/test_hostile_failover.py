"""Hostile pools as the primary beside a working secondary: a primary that
takes the handshake and then stops reading, or sends nothing more, gives no
usable session; after three such sessions the miner moves to the secondary.
Each test checks that STOP ends the miner within 2 s there and that every
share the secondary received verifies and none was sent twice."""
import unittest

from e2e import WORKER
from hostile import CONNECTED, HostileCase

SESSIONS_FAILED = (r"^\[pool\] 127\.0\.0\.1:%d failed 3 times in a row \(a failed handshake, or no reply to a "
                   r"share before it stopped reading or went silent\); trying 127\.0\.0\.1:%d$")


class SessionFailover(HostileCase):
    def fails_over_after_three_sessions(self, primary, dropped, *args):
        """Three sessions on the primary, each ended by the miner with the
        line `dropped`, then the secondary; it stays there."""
        secondary = self.pool(job_interval=None, difficulty=0.0002)
        miner = self.miner("--url", primary.hostport, "--url2", secondary.hostport, "--worker", WORKER,
                           "--threads", "2", *args)
        self.assertLine(miner, SESSIONS_FAILED % (primary.port, secondary.port), timeout=90)
        self.assertEqual(miner.count(dropped % primary.port), 3)
        self.assertEqual(primary.stats.connections, 3)
        self.assertLine(miner, CONNECTED % secondary.port, timeout=15)
        self.assertEventually(lambda: secondary.stats.verified >= 1, "shares on the secondary", timeout=30)
        self.assertStopsFast(miner)
        self.assertSharesClean(secondary)

    def test_primary_that_stops_reading_after_the_handshake_is_left_for_the_secondary(self):
        primary = self.pool(job_interval=None, difficulty=0.000001, stop_reading="after_first_job")
        self.fails_over_after_three_sessions(
            primary, r"^\[pool\] 127\.0\.0\.1:%d took no data for 10 s \(it stopped reading\); reconnecting$")

    def test_primary_that_goes_silent_after_the_handshake_is_left_for_the_secondary(self):
        primary = self.pool(job_interval=None, silent_after_handshake=True)
        self.fails_over_after_three_sessions(
            primary, r"^\[pool\] no job from 127\.0\.0\.1:%d for 2 s; reconnecting$", "--pool-timeout", "2")


if __name__ == "__main__":
    unittest.main()
