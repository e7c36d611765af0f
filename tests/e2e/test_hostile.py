"""Hostile pools: one test per way a pool can wedge the miner, make it lose
shares or make it count them wrongly. Each checks the outcome (a reconnect, a
failover, a refused job, a share counted as rejected, ...), that STOP ends the
miner within 2 s in that state, and that every share the pool received
verifies and none was sent twice."""
import re
import signal
import time
import unittest

from e2e import WORKER, E2ETestCase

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


class FloodOfHits(HostileCase):
    def test_every_block_candidate_found_reaches_the_pool(self):
        """Hundreds of hits a second, many of them block candidates:
        none is lost, the announcements stay readable, the counters agree."""
        # Shares at about 1 in 4 million hashes; a block (1 in 16 million) is
        # one in four of them.
        pool = self.pool(job_interval=None, difficulty=0.001, nbits="1e00ffff")
        miner = self.mine(pool, threads=4)
        self.assertEventually(lambda: pool.stats.blocks >= 20, "block candidates at the pool", timeout=90)
        miner.send("PAUSE")
        self.assertLine(miner, r"^\[ctrl\] paused")
        time.sleep(1.5)  # shares in flight reach the pool
        start = len(miner.lines())
        self.assertLine(miner, r"^\[stats\] ", timeout=15, start=start)
        counted = self.last_stats(miner)["blocks"]
        received = sum(1 for s in pool.shares() if s.block)
        self.assertEqual(received, counted, "every counted block candidate was submitted")
        self.assertEqual(pool.stats.blocks, counted)
        self.assertStopsFast(miner)
        self.assertSharesClean(pool)
        # Announced at most once a second; the rest are counted in a line.
        announced = miner.count(r"^\*\*\* BLOCK CANDIDATE FOUND \*\*\* ")
        held = sum(int(m.group(1)) for m in (re.match(r"^\[block\] (\d+) more block candidate", line)
                                              for line in miner.lines()) if m)
        self.assertEqual(announced + held, counted)


class EasyNetwork(HostileCase):
    def test_network_target_easier_than_the_share_target(self):
        """Regtest-like nBits, half of all hashes meet the network
        target; only real shares go out and the output does not flood."""
        pool = self.pool(job_interval=3.0, difficulty=0.0005, nbits="207fffff")
        miner = self.mine(pool, threads=2)
        start = time.monotonic()
        self.assertEventually(lambda: pool.stats.verified >= 20, "shares", timeout=60)
        self.assertStopsFast(miner)
        elapsed = time.monotonic() - start
        self.assertEqual(pool.stats.network_only, 0, "a hash meeting only the network target was sent")
        self.assertSharesClean(pool)
        self.assertTrue(all(s.matched != "network" for s in pool.shares()))
        jobs = miner.count(r"^\[job\] id=")
        self.assertEqual(miner.count(r"^\[job\] the network target is easier than the share target"), jobs)
        # Every share is a block candidate here; they are announced at most
        # once a second.
        announced = miner.count(r"^\*\*\* BLOCK CANDIDATE FOUND \*\*\* ")
        self.assertGreater(announced, 0)
        self.assertLessEqual(announced, elapsed + 2, "the announcements flood the output")


class WrongCounting(HostileCase):
    def test_result_false_and_foreign_replies_are_not_accepted_shares(self):
        """Result false is a rejection; replies to ids never sent, and a
        second reply to the same submit, count nothing."""
        pool = self.pool(job_interval=None, difficulty=0.0002,
                         forced_replies=("false_null", ("accept", "accept"), {"id": 9999, "result": True,
                                                                                "error": None}))
        miner = self.mine(pool, threads=1)
        self.assertEventually(lambda: pool.stats.submits >= 5, "submits", timeout=60)
        miner.send("PAUSE")
        self.assertLine(miner, r"^\[ctrl\] paused")
        time.sleep(1.0)
        self.assertLine(miner, r"^\[stats\] ", timeout=15, start=len(miner.lines()))
        stats = self.last_stats(miner)
        shares = pool.shares()
        # The third submit's only reply carried another id: it counts nothing.
        normal = sum(1 for s in shares[3:] if s.verdict == "accepted")
        self.assertEqual(stats["rejected"], 1)
        self.assertEqual(stats["accepted"], 1 + normal, "the doubled reply counted once")
        first = shares[0]
        self.assertLine(miner, r"^\[share\] rejected: job=%s nonce=%s: result false$"
                        % (re.escape(first.job_id), first.nonce))
        self.assertStopsFast(miner)


class BadJobs(HostileCase):
    def setUp(self):
        super().setUp()
        self.pool_ = self.pool(job_interval=None, difficulty=0.0005)
        self.miner_ = self.mine(self.pool_, threads=2)
        self.assertLine(self.miner_, CONNECTED % self.pool_.port, timeout=15)
        self.assertEventually(lambda: self.pool_.stats.verified >= 1, "a first share", timeout=30)

    def finish(self):
        self.assertStopsFast(self.miner_)
        self.assertSharesClean(self.pool_)

    def test_long_job_id_is_echoed_whole(self):
        for length in (40, 255):
            job = self.pool_.new_job(job_id="J" * length)
            self.assertEventually(lambda: any(s.job_id == job.job_id for s in self.pool_.shares()),
                                  f"a share naming the {length}-character job", timeout=30)
        self.finish()

    def test_job_ids_that_cannot_be_echoed_refuse_the_job(self):
        """Too long, a NUL, a lone surrogate, a control character."""
        old = self.pool_.current_job()
        for bad in ("J" * 256, "ab\u0000cd", "ab\ud800", "tab\there"):
            params = list(old.params())
            params[0] = bad
            self.pool_.send_notify(params)
        self.assertEventually(lambda: self.miner_.count(r"^\[job\] malformed/invalid notify, skipped$") == 4,
                              "each refused", timeout=10)
        mark = len(self.pool_.shares())
        self.assertEventually(lambda: len(self.pool_.shares()) >= mark + 2, "mining goes on", timeout=30)
        self.assertTrue(all(s.job_id == old.job_id for s in self.pool_.shares()))
        self.finish()

    def test_ntime_of_the_wrong_length_refuses_the_job(self):
        old = self.pool_.current_job()
        for ntime in ("65a1b2", "65a1b2c3d4"):
            params = list(old.params())
            params[0], params[7] = "nt" + ntime, ntime
            self.pool_.send_notify(params)
        self.assertEventually(lambda: self.miner_.count(r"^\[job\] malformed/invalid notify, skipped$") == 2,
                              "both refused", timeout=10)
        self.finish()

    def test_identical_job_sent_again_gives_no_duplicate(self):
        for _ in range(5):
            self.pool_.resend_job()
        self.assertEventually(lambda: self.miner_.count(r"^\[job\] id=\S+ sent again unchanged; mining on$") == 5,
                              "each resend noticed", timeout=10)
        mark = len(self.pool_.shares())
        self.assertEventually(lambda: len(self.pool_.shares()) >= mark + 10, "more shares", timeout=30)
        self.assertEqual(self.pool_.stats.duplicate, 0)
        self.finish()

    def test_difficulties_that_are_no_number_are_ignored_with_a_message(self):
        for raw in (b"1e400", b"0", b'"8"', b"NaN", b"Infinity"):
            self.pool_.send_raw(b'{"id":null,"method":"mining.set_difficulty","params":[' + raw + b"]}\n")
        ignored = (r"^\[diff\] (mining\.set_difficulty ignored: the difficulty must be a finite number above 0|"
                   r"malformed mining\.set_difficulty line, ignored)$")
        self.assertEventually(lambda: self.miner_.count(ignored) == 5, "each ignored with a line", timeout=10)
        mark = len(self.pool_.shares())
        self.assertEventually(lambda: len(self.pool_.shares()) >= mark + 2, "shares at the old target", timeout=30)
        self.assertTrue(all(s.difficulty == 0.0005 for s in self.pool_.shares()))
        self.finish()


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
