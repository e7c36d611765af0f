"""The pool extensions: exact lines sent with each option on and off,
suggest_difficulty answered by the pool's set_difficulty, client.reconnect in
its forms, and version rolling granted, refused and changed mid-session, with
every share verified by the pool."""
import json
import re
import time
import unittest

from e2e import WINDOWS, WORKER, E2ETestCase

import certs  # noqa: E402  (tests/pool is on the path once e2e is imported)
from test_api import SERVING, get, samples

SUBSCRIBE = b'{"id":1,"method":"mining.subscribe","params":["vornminer/1.1.0"]}'
CONFIGURE = (b'{"id":3,"method":"mining.configure","params":[["version-rolling"],'
             b'{"version-rolling.mask":"1fffe000","version-rolling.min-bit-count":2}]}')
EXTRANONCE = b'{"id":5,"method":"mining.extranonce.subscribe","params":[]}'
AUTHORIZE = b'{"id":2,"method":"mining.authorize","params":["%s","x"]}' % WORKER.encode()


def suggest(text: bytes) -> bytes:
    return b'{"id":4,"method":"mining.suggest_difficulty","params":[' + text + b"]}"


class ExtensionCase(certs.PkiFixture, E2ETestCase):
    def handshake_lines(self, pool, conn=1):
        """Everything the miner sent on a connection before its first submit."""
        lines = pool.received_lines(conn)
        return [line for line in lines if b'"mining.submit"' not in line]

    def assertSharesClean(self, pool, require=True):
        """Here every pool must have had shares, unless said otherwise."""
        super().assertSharesClean(pool, require=require)


class LinesSent(ExtensionCase):
    def test_each_option_adds_exactly_its_line(self):
        cases = [
            ([], [SUBSCRIBE, AUTHORIZE]),
            (["--version-rolling"], [CONFIGURE, SUBSCRIBE, AUTHORIZE]),
            (["--suggest-difficulty", "0.001"], [SUBSCRIBE, AUTHORIZE, suggest(b"0.001")]),
            (["--suggest-difficulty", "16384"], [SUBSCRIBE, AUTHORIZE, suggest(b"16384")]),
            (["--suggest-difficulty", "0.00001"], [SUBSCRIBE, AUTHORIZE, suggest(b"1e-05")]),
            (["--extranonce-subscribe"], [SUBSCRIBE, AUTHORIZE, EXTRANONCE]),
            (["--version-rolling", "--suggest-difficulty=0.5", "--extranonce-subscribe"],
             [CONFIGURE, SUBSCRIBE, AUTHORIZE, suggest(b"0.5"), EXTRANONCE]),
        ]
        for args, want in cases:
            with self.subTest(args=args):
                pool = self.pool(job_interval=None, difficulty=0.0002)
                miner = self.mine(pool, *args, threads=1)
                self.assertLine(miner, r"^connected to ")
                self.assertTrue(pool.wait_for(lambda: len(pool.received_lines(1)) >= len(want), 10))
                time.sleep(0.3)  # nothing more is meant to come
                self.assertEqual(self.handshake_lines(pool), want)
                miner.send("STOP")
                self.assertStops(miner)


class SuggestDifficulty(ExtensionCase):
    def test_a_pool_that_starts_high_follows_the_suggestion(self):
        # public-pool's way: 16384 for everyone, the suggestion when there is one.
        pool = self.pool(job_interval=None, difficulty=16384, follow_suggested_difficulty=True)
        miner = self.mine(pool, "--suggest-difficulty", "0.0002", threads=2)
        self.assertLine(miner, r"^\[diff\] share difficulty -> 16384\.00000000 ")
        self.assertLine(miner, r"^\[diff\] share difficulty -> 0\.00020000 ", timeout=10)
        self.assertEventually(lambda: pool.stats.verified >= 3, "shares at the suggested difficulty", timeout=30)
        miner.send("STOP")
        self.assertStops(miner)
        self.assertEqual(pool.connection(1).suggested_difficulty, 0.0002)
        self.assertSharesClean(pool)

    def test_an_error_reply_to_an_extension_changes_nothing(self):
        pool = self.pool(job_interval=None, difficulty=0.0002, suggest_difficulty_reply="error",
                         extranonce_subscribe_reply="error")
        miner = self.mine(pool, "--suggest-difficulty", "1", "--extranonce-subscribe", threads=1)
        self.assertEventually(lambda: pool.stats.verified >= 2, "shares", timeout=30)
        miner.send("PAUSE")
        time.sleep(1.0)
        self.assertLine(miner, r"^\[stats\] ", timeout=15, start=len(miner.lines()))
        miner.send("STOP")
        self.assertStops(miner)
        stats = [line for line in miner.lines() if line.startswith("[stats] ")][-1]
        self.assertRegex(stats, r" rejected=0 ")
        self.assertEqual(miner.count(r"^\[share\] rejected"), 0, "the error replies are no share verdicts")
        self.assertSharesClean(pool)


class ClientReconnect(ExtensionCase):
    def test_without_parameters_the_miner_reconnects_to_the_same_server(self):
        pool = self.pool(job_interval=None, difficulty=0.0002)
        miner = self.mine(pool, threads=1)
        self.assertLine(miner, r"^connected to ")
        pool.send_client_reconnect([])
        self.assertLine(miner, r"^\[pool\] 127\.0\.0\.1:%d asked to reconnect: connecting to 127\.0\.0\.1:%d in 1 s$"
                        % (pool.port, pool.port))
        self.assertTrue(pool.wait_for(lambda: pool.stats.connections >= 2, 10))
        self.assertEventually(lambda: any(s.conn == 2 for s in pool.shares()), "shares after it", timeout=30)
        miner.send("STOP")
        self.assertStops(miner)
        self.assertSharesClean(pool)

    def test_host_port_and_wait_move_the_miner_and_a_drop_brings_it_back(self):
        first = self.pool(job_interval=None, difficulty=0.0002)
        target = self.pool(job_interval=None, difficulty=0.0002)
        miner = self.mine(first, "--api", "127.0.0.1:0", threads=1)
        api = int(self.assertLine(miner, SERVING).group(1))
        self.assertLine(miner, r"^connected to 127\.0\.0\.1:%d," % first.port)
        asked = time.monotonic()
        first.send_client_reconnect(["127.0.0.1", str(target.port), 2])  # the port as text, as a C pool sends it
        self.assertLine(miner, r"^\[pool\] 127\.0\.0\.1:%d asked to reconnect: connecting to 127\.0\.0\.1:%d in 2 s$"
                        % (first.port, target.port))
        self.assertLine(miner, r"^connected to 127\.0\.0\.1:%d," % target.port, timeout=15)
        self.assertGreaterEqual(time.monotonic() - asked, 1.9, "the wait was kept")
        self.assertEqual(target.connection(1).redirected_from[0], first.port)
        # The API names the server the miner is connected to, not the configured one.
        pool = json.loads(get(api, "/summary")[1])["pool"]
        self.assertEqual(pool, {"endpoint": target.hostport, "tls": False, "connected": True})
        self.assertEqual(samples(get(api, "/metrics")[1])
                         .get('vornminer_pool_connected{endpoint="%s",tls="0"}' % target.hostport), 1.0)
        self.assertEventually(lambda: target.stats.verified >= 1, "shares on the new server", timeout=30)
        # The redirect holds for that connection only: a drop there sends the
        # miner back to its configured server.
        target.close_connections()
        self.assertTrue(first.wait_for(lambda: first.stats.connections >= 2, 15), "back to the configured server")
        miner.send("STOP")
        self.assertStops(miner)
        self.assertSharesClean(first, require=False)  # a slow build may find none there in time
        self.assertSharesClean(target)

    def test_sessions_ended_by_a_reconnect_and_a_close_each_end_cleanly(self):
        # The pool asks for a reconnect after each session's first share and
        # closes at once, so the message reader ends on its own while the
        # session thread takes the request. The Windows build's threads
        # library is where ending a session this way has gone wrong.
        sessions = 50 if WINDOWS else 8
        pool = self.pool(job_interval=None, difficulty=0.0002, reconnect_after_shares=1)
        miner = self.mine(pool, threads=1)
        self.assertEventually(lambda: pool.stats.reconnects_sent >= sessions, f"{sessions} sessions ended by the pool",
                              timeout=10 + sessions * 4)
        miner.send("STOP")
        self.assertStops(miner, timeout=15)
        self.assertEqual([line for line in miner.lines() if "terminate" in line or "what()" in line], [])
        self.assertSharesClean(pool)

    def test_stop_ends_the_wait(self):
        pool = self.pool(job_interval=None)
        miner = self.mine(pool, threads=1)
        self.assertLine(miner, r"^connected to ")
        pool.send_client_reconnect(["127.0.0.1", pool.port, 600])
        self.assertLine(miner, r"asked to reconnect: connecting to 127\.0\.0\.1:%d in 600 s$" % pool.port)
        time.sleep(0.5)
        self.assertStopsFast(miner)

    def test_tls_redirect_to_a_host_that_fails_verification_goes_back(self):
        # The certificate names localhost; the redirect names 127.0.0.1, which
        # it does not cover, so the new connection is refused.
        pool = self.pool(job_interval=None, difficulty=0.0002, tls=self.pki.localhost)
        miner = self.miner("--url", f"localhost:{pool.port}", "--tls", "--tls-ca", self.pki.ca_cert,
                           "--worker", WORKER, "--threads", "1")
        self.assertLine(miner, r"^connected to localhost:%d, worker=\S+ \(TLS\)$" % pool.port)
        pool.send_client_reconnect(["127.0.0.1", pool.port, 0])
        self.assertLine(miner, r"asked to reconnect: connecting to 127\.0\.0\.1:%d \(TLS\) in 1 s$" % pool.port)
        self.assertLine(miner, r"^\[pool\] 127\.0\.0\.1:%d: certificate not accepted: .*; back to the configured "
                               r"servers$" % pool.port, timeout=15)
        self.assertLine(miner, r"^connected to localhost:%d, worker=\S+ \(TLS\)$" % pool.port, timeout=15,
                        start=miner.index_of(r"back to the configured servers"))
        miner.send("STOP")
        self.assertStops(miner)


class VersionRolling(ExtensionCase):
    def test_granted_mask_is_rolled_and_every_share_verifies(self):
        pool = self.pool(job_interval=None, difficulty=0.00005)
        miner = self.mine(pool, "--version-rolling", threads=4)
        self.assertLine(miner, r"^\[version\] 127\.0\.0\.1:%d grants version rolling, mask 1fffe000$" % pool.port)
        # Each thread starts on a version of its own, and rolls on at the end of
        # its nonce range.
        self.assertEventually(lambda: len({s.version_bits for s in pool.shares()}) >= 3,
                              "shares with rolled versions", timeout=60)
        miner.send("STOP")
        self.assertStops(miner)
        shares = pool.shares()
        self.assertTrue(all(s.exact_form for s in shares))
        self.assertTrue(all(re.fullmatch(r"[0-9a-f]{8}", s.version_bits or "") for s in shares))
        self.assertTrue(all(int(s.version_bits, 16) & ~0x1fffe000 == 0 for s in shares), "bits outside the mask")
        self.assertSharesClean(pool)

    def test_a_job_version_with_a_bit_inside_the_mask(self):
        # Regtest's templates carry version 30000000: bit 28 lies inside the
        # mask. The share reports only the bits the miner changed, so a pool
        # that XORs them into the job's version (public-pool) and one that ORs
        # them in (ckpool) both rebuild the header the miner hashed.
        pool = self.pool(job_interval=None, difficulty=0.00005, version="30000000")
        miner = self.mine(pool, "--version-rolling", threads=4)
        self.assertEventually(lambda: len({s.version_bits for s in pool.shares()}) >= 3,
                              "shares with rolled versions", timeout=60)
        miner.send("STOP")
        self.assertStops(miner)
        self.assertTrue(all(int(s.version_bits, 16) & 0x30000000 == 0 for s in pool.shares()))
        self.assertSharesClean(pool)

    def test_refused_or_unknown_mines_as_without_it(self):
        for answer, said in (("refuse", "does not grant"), ("unknown_method", "does not grant"),
                             ("error", "does not grant")):
            with self.subTest(answer=answer):
                pool = self.pool(job_interval=None, difficulty=0.0002, version_rolling=answer)
                miner = self.mine(pool, "--version-rolling", threads=1)
                self.assertLine(miner, r"^\[version\] 127\.0\.0\.1:%d %s version rolling; mining without it$"
                                % (pool.port, said))
                self.assertEventually(lambda: pool.stats.verified >= 2, "shares", timeout=30)
                miner.send("STOP")
                self.assertStops(miner)
                self.assertTrue(all(s.version_bits in (None, "") for s in pool.shares()))
                self.assertSharesClean(pool)

    def test_a_narrower_grant_and_a_mask_change_mid_session(self):
        pool = self.pool(job_interval=None, difficulty=0.00005, version_mask="00006000")
        miner = self.mine(pool, "--version-rolling", threads=4)
        self.assertLine(miner, r"grants version rolling, mask 00006000$")
        self.assertEventually(lambda: len({s.version_bits for s in pool.shares()}) >= 2, "rolled shares",
                              timeout=60)
        pool.send_set_version_mask("00018000")
        self.assertLine(miner, r"^\[version\] rolling mask -> 00018000$")
        pool.new_job()  # work started after the change uses the new mask
        self.assertEventually(lambda: any(int(s.version_bits, 16) & 0x18000 for s in pool.shares()),
                              "shares with the new bits", timeout=60)
        miner.send("STOP")
        self.assertStops(miner)
        self.assertSharesClean(pool)


if __name__ == "__main__":
    unittest.main()
