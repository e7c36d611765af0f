"""Hostile pools, the connection: pools that never answer the handshake,
stop reading, go quiet, or refuse every handshake. Each test checks the
outcome (a timeout, a reconnect, a failover and the way back), that STOP ends
the miner within 2 s in that state, and that every share the pool received
verifies and none was sent twice."""
import signal
import time
import unittest

from e2e import WORKER
from hostile import CONNECTED, HostileCase


class SilentHandshake(HostileCase):
    """A pool that accepts the connection, then never answers."""

    def run_silent(self, stage_config, stage, tls=False):
        bad = self.pool(job_interval=None, tls=self.pki.localhost if tls else None, **stage_config)
        good = self.pool(job_interval=None, difficulty=0.0002)
        host = "localhost" if tls else "127.0.0.1"
        args = ["--url", f"{host}:{bad.port}", "--url2", good.hostport, "--worker", WORKER,
                "--threads", "1", "--handshake-timeout", "2"]
        if tls:
            args += ["--tls", "--tls-ca", self.pki.ca_cert]
        miner = self.miner(*args)
        self.assertLine(miner, r"^%s: no reply from %s:%d within 2 s$" % (stage, host, bad.port), timeout=15)
        # Three timed-out handshakes, 5 s apart, then the secondary.
        self.assertLine(miner, r"^\[pool\] %s:%d failed the handshake 3 times in a row; trying "
                               r"127\.0\.0\.1:%d$" % (host, bad.port, good.port), timeout=40)
        self.assertLine(miner, CONNECTED % good.port, timeout=15)
        self.assertEventually(lambda: good.stats.verified >= 1, "shares on the secondary", timeout=30)
        self.assertStopsFast(miner)
        self.assertEqual(miner.count(r"^%s: no reply from " % stage), 3)
        # A plain server that stays silent may be a TLS port: the miner asks
        # it once, on a connection of its own.
        self.assertIn(bad.stats.connections, (3, 4))
        self.assertSharesClean(good)

    def test_subscribe_never_answered_fails_over(self):
        self.run_silent(dict(silent=True), "subscribe")

    def test_authorize_never_answered_fails_over(self):
        self.run_silent(dict(silent_authorize=True), "authorize")

    def test_tls_server_silent_after_its_handshake_fails_over(self):
        self.run_silent(dict(mute=True), "subscribe", tls=True)

    def test_stop_and_signals_end_a_blocked_handshake(self):
        for how in ("STOP", signal.SIGTERM, signal.SIGINT):
            for tls in (False, True):
                with self.subTest(how=how, tls=tls):
                    pool = self.pool(silent=True, job_interval=None, tls=self.pki.localhost if tls else None)
                    args = ["--url", ("localhost:%d" if tls else "127.0.0.1:%d") % pool.port,
                            "--worker", WORKER, "--threads", "1"]
                    if tls:
                        args += ["--tls", "--tls-ca", self.pki.ca_cert]
                    miner = self.miner(*args)
                    self.assertTrue(pool.wait_for(lambda: pool.stats.subscribes >= 1, 15), "no subscribe")
                    time.sleep(0.3)  # well inside the wait for the reply
                    self.assertStopsFast(miner, how)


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
        self.assertLine(miner, r"^\[pool\] no line from 127\.0\.0\.1:%d for 3 s; reconnecting$" % pool.port,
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
