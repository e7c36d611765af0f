"""Work is what makes a server healthy: pools that take the handshake and
then give no job (they close, redirect, stay silent, or send only difficulty
lines) are failed attempts, three in a row and the other server is tried; a
client.reconnect is taken whatever the pool does after it; the side check of
the primary takes it back only once it sends a job there."""
import time
import unittest

from e2e import WORKER
from hostile import CONNECTED, HostileCase

ASKED = r"^\[pool\] 127\.0\.0\.1:%d asked to reconnect: connecting to 127\.0\.0\.1:%d in %d s$"
FAILED_OVER = r"^\[pool\] 127\.0\.0\.1:%d failed 3 times in a row \(%s\); trying 127\.0\.0\.1:%d$"
NO_JOB = r"^\[pool\] no job from 127\.0\.0\.1:%d for %d s; reconnecting$"


class WorkSignal(HostileCase):
    def two_servers(self, primary, secondary, *args):
        return self.miner("--url", primary.hostport, "--url2", secondary.hostport, "--worker", WORKER,
                          "--threads", "1", *args)

    def mines_on(self, miner, pool):
        self.assertLine(miner, CONNECTED % pool.port, timeout=30)
        self.assertEventually(lambda: pool.stats.verified >= 1, f"shares on {pool.hostport}", timeout=30)

    def test_a_redirect_is_taken_whether_the_pool_then_closes_resets_or_keeps_the_line(self):
        for then in ("close", "reset", "stay"):
            with self.subTest(then=then):
                target = self.pool(job_interval=None, difficulty=0.0002)
                first = self.pool(reconnect_after_handshake=["127.0.0.1", target.port, 0], reconnect_then=then)
                miner = self.mine(first, threads=1)
                self.assertLine(miner, ASKED % (first.port, target.port, 1), timeout=15)
                self.mines_on(miner, target)
                self.assertEqual(target.connection(1).redirected_from[0], first.port)
                self.assertEqual(first.stats.connections, 1, "the old server is not tried again")
                self.assertStopsFast(miner)
                self.assertSharesClean(target)

    def test_sessions_that_end_before_any_job_fail_over(self):
        primary = self.pool(close_after_handshake=True)
        secondary = self.pool(job_interval=None, difficulty=0.0002)
        miner = self.two_servers(primary, secondary)
        self.assertLine(miner, FAILED_OVER % (primary.port, "a session that ended before its first job",
                                              secondary.port), timeout=40)
        self.assertEqual(primary.stats.connections, 3)
        self.mines_on(miner, secondary)
        self.assertStopsFast(miner)
        self.assertSharesClean(secondary)

    def test_redirect_loops_back_off_and_fail_over(self):
        """A pool that redirects every session to itself, and two pools that
        redirect to each other: 1 s, 2 s, 4 s, then the secondary."""
        secondary = self.pool(job_interval=None, difficulty=0.0002)
        itself = self.pool(reconnect_after_handshake=[])
        peer = self.pool()
        other = self.pool(reconnect_after_handshake=["127.0.0.1", peer.port, 0])
        peer.configure(reconnect_after_handshake=["127.0.0.1", other.port, 0])
        for name, primary, second_hop in (("itself", itself, itself), ("a peer", other, peer)):
            with self.subTest(redirects_to=name):
                start = time.monotonic()
                miner = self.two_servers(primary, secondary)
                self.assertLine(miner, ASKED % (primary.port, second_hop.port, 1), timeout=15)
                self.assertLine(miner, ASKED % (second_hop.port, primary.port, 2), timeout=15)
                self.assertLine(miner, ASKED % (primary.port, second_hop.port, 4), timeout=15)
                self.assertLine(miner, FAILED_OVER % (primary.port, "a session that ended before its first job, or "
                                                      "redirects in a row without an accepted share",
                                                      secondary.port), timeout=30)
                self.assertGreater(time.monotonic() - start, 6.5, "waits of 1, 2 and 4 s")
                hops = primary.stats.connections + (peer.stats.connections if primary is other else 0)
                self.assertLessEqual(hops, 4)
                self.mines_on(miner, secondary)
                self.assertStopsFast(miner)
        self.assertSharesClean(secondary)

    def test_the_primary_is_taken_back_only_once_it_sends_a_job(self):
        primary = self.pool(silent_after_handshake=True, job_interval=None)
        secondary = self.pool(job_interval=None, difficulty=0.0002)
        miner = self.two_servers(primary, secondary, "--pool-timeout", "2", "--primary-check", "3")
        self.mines_on(miner, secondary)
        # Side checks take the handshake and get no job: the miner stays.
        checked = primary.stats.connections
        self.assertTrue(primary.wait_for(lambda: primary.stats.connections >= checked + 2, 30),
                        "the primary is looked at while mining on the secondary")
        since = miner.lines()[miner.index_of(CONNECTED % secondary.port):]
        self.assertEqual([line for line in since if "answers again" in line or "disconnected" in line], [],
                         "the secondary's session stayed up")
        primary.configure(silent_after_handshake=False, difficulty=0.0002)
        self.assertLine(miner, r"^\[pool\] the primary 127\.0\.0\.1:%d answers again; moving back to it$"
                        % primary.port, timeout=30)
        self.mines_on(miner, primary)
        self.assertStopsFast(miner)
        self.assertSharesClean(primary, secondary)

    def test_a_pool_that_sends_only_difficulty_lines_is_left(self):
        primary = self.pool(difficulty_every=0.5)
        secondary = self.pool(job_interval=None, difficulty=0.0002)
        miner = self.two_servers(primary, secondary, "--pool-timeout", "3")
        self.assertLine(miner, FAILED_OVER % (primary.port, "a failed handshake, or no reply to a share before it "
                                              "stopped reading or went silent", secondary.port), timeout=40)
        self.assertEqual(miner.count(NO_JOB % (primary.port, 3)), 3)
        self.mines_on(miner, secondary)
        self.assertStopsFast(miner)
        self.assertSharesClean(secondary)


if __name__ == "__main__":
    unittest.main()
