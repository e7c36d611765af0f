"""Hostile pools, the handshake: pools that accept the connection and then
never answer the subscribe or the authorize, over TCP and TLS. Each test
checks the timeout, the failover after three such handshakes, that STOP and
the signals end the miner within 2 s while it waits, and that every share the
secondary received verifies and none was sent twice."""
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


if __name__ == "__main__":
    unittest.main()
