"""Hostile pools, the connection: pools that stop reading, go quiet after
the handshake, or refuse every handshake. Each test checks the outcome (a
timeout, a reconnect, a failover and the way back), that STOP ends the miner
within 2 s in that state, and that every share the pool received verifies and
none was sent twice."""
import time
import unittest

from e2e import WORKER
from hostile import CONNECTED, HostileCase
from test_api import SERVING, get, samples


class StalledPool(HostileCase):
    def test_pool_that_stops_reading_is_dropped(self):
        """The pool's receive window fills; the miner's writes make no
        progress and it reconnects instead of blocking."""
        pool = self.pool(job_interval=None, difficulty=0.000001, stop_reading="after_first_job")
        miner = self.mine(pool, threads=2)
        self.assertLine(miner, r"^\[pool\] 127\.0\.0\.1:%d took no data for 10 s \(it stopped reading\); "
                               r"reconnecting$" % pool.port, timeout=60)
        self.assertLine(miner, r"^disconnected; reconnecting\.\.\.$", timeout=5)
        self.assertTrue(pool.wait_for(lambda: pool.stats.connections >= 2, 15), "a new connection")
        self.assertStopsFast(miner)

    def test_shares_left_queued_by_the_stalled_connection_are_dropped_counted_and_said(self):
        """On a network easier than the share target every share is a block
        candidate; those queued when the connection ends are said, by name."""
        pool = self.pool(job_interval=None, difficulty=0.000001, stop_reading="after_first_job", nbits="207fffff")
        miner = self.mine(pool, "--api", "127.0.0.1:0", threads=2)
        api = int(self.assertLine(miner, SERVING).group(1))
        self.assertLine(miner, r"took no data for 10 s", timeout=60)
        left = self.assertLine(miner, r"^\[warn\] (\d+) share\(s\) dropped: the connection they were found for ended "
                                      r"before they were sent; (\d+) of them block candidate\(s\), the last "
                                      r"job=\S+ nonce=[0-9a-f]{8} hash=[0-9a-f]{64}$", timeout=5)
        self.assertGreater(int(left.group(1)), 0)
        self.assertEqual(left.group(1), left.group(2))
        metrics = samples(get(api, "/metrics")[1])
        self.assertGreaterEqual(metrics["vornminer_shares_dropped_total"], int(left.group(1)))
        self.assertGreaterEqual(metrics["vornminer_block_candidates_dropped_total"], int(left.group(2)))
        self.assertStopsFast(miner)

    def test_stop_ends_a_write_the_pool_does_not_take(self):
        pool = self.pool(job_interval=None, difficulty=0.000001, stop_reading="after_first_job")
        miner = self.mine(pool, threads=2)
        self.assertTrue(pool.wait_for(lambda: pool.connections() and pool.connection(1).reading_stopped, 20))
        time.sleep(4)  # the buffers are full by now and the session thread waits in its write
        self.assertEqual(miner.count(r"took no data"), 0)
        self.assertStopsFast(miner)

    def test_pool_that_sends_nothing_after_the_handshake_is_dropped(self):
        """Connected but silent: no job ever comes."""
        pool = self.pool(job_interval=None, silent_after_handshake=True)
        miner = self.mine(pool, "--pool-timeout", "3")
        self.assertLine(miner, CONNECTED % pool.port, timeout=15)
        self.assertLine(miner, r"^\[pool\] no job from 127\.0\.0\.1:%d for 3 s; reconnecting$" % pool.port,
                        timeout=15)
        self.assertLine(miner, r"^disconnected; reconnecting\.\.\.$", timeout=5)
        self.assertTrue(pool.wait_for(lambda: pool.stats.connections >= 2, 15), "a new connection")
        self.assertStopsFast(miner)


class Failover(HostileCase):
    def test_primary_refusing_every_handshake_fails_over_and_is_taken_back(self):
        """And the way back: while on the secondary the miner looks at the
        primary now and then, and returns once it answers."""
        primary = self.pool(extranonce2_size=0, job_interval=None)
        secondary = self.pool(job_interval=None, difficulty=0.0002)
        miner = self.miner("--url", primary.hostport, "--url2", secondary.hostport, "--worker", WORKER,
                           "--threads", "1", "--primary-check", "3")
        self.assertLine(miner, CONNECTED % secondary.port, timeout=40)
        self.assertEventually(lambda: secondary.stats.verified >= 1, "shares on the secondary", timeout=30)
        before = primary.stats.connections
        self.assertTrue(primary.wait_for(lambda: primary.stats.connections >= before + 1, 15),
                        "the primary is looked at while mining on the secondary")
        self.assertEqual(miner.count(r"^disconnected; reconnecting"), 0, "the secondary's session stayed up")
        primary.configure(extranonce2_size=4, difficulty=0.0002)
        self.assertLine(miner, r"^\[pool\] the primary 127\.0\.0\.1:%d answers again; moving back to it$"
                        % primary.port, timeout=20)
        self.assertLine(miner, CONNECTED % primary.port, timeout=20)
        self.assertEventually(lambda: primary.stats.verified >= 1, "shares on the primary", timeout=30)
        self.assertStopsFast(miner)
        self.assertSharesClean(primary, secondary)


if __name__ == "__main__":
    unittest.main()
