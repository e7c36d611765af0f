"""What an operator sees: the start-up banner and the exit summary, servers
written as pools print them, one reason for each failed connection, the
authorize hint and the wallet warning."""
import re
import time
import unittest

from e2e import ALL_FAILED, WALLET, WORKER, E2ETestCase, RawServer, unused_port

import certs  # noqa: E402  (tests/pool is on the path once e2e is imported)

SUMMARY = re.compile(r"^\[summary\] ran (\d+s|\d+m \d\ds|\d+h \d\dm \d\ds): shares accepted (\d+), rejected (\d+), "
                     r"stale (\d+), duplicate (\d+); blocks (\d+); average (\d+\.\d\d) ([kMGTP]?H/s)$")


def answer_in_plain_text(server, sock):
    """What a web server or a Stratum server says to bytes it cannot read."""
    sock.sendall(b"HTTP/1.0 400 Bad Request\r\n\r\n")
    time.sleep(0.2)


class OperatorCase(certs.PkiFixture, E2ETestCase):
    pass


class BannerAndSummary(OperatorCase):
    def test_banner_at_start_and_summary_at_stop(self):
        pool = self.pool(job_interval=None, difficulty=0.0002)
        miner = self.mine(pool, threads=2)
        self.assertLine(miner, r"^\[start\] VornMiner v1\.1\.0, 2 thread\(s\), engine: fast \(kernel [a-z0-9]+\), "
                               r"CPU: .+$")
        self.assertLine(miner, r"^\[start\] primary server: 127\.0\.0\.1:%d \(plain TCP\)$" % pool.port)
        self.assertEventually(lambda: pool.stats.verified >= 3, "shares", timeout=30)
        miner.send("STOP")
        m = SUMMARY.match(self.assertLine(miner, r"^\[summary\] ", timeout=5).string)
        self.assertIsNotNone(m, miner.lines()[-3:])
        self.assertStops(miner)
        accepted = int(m.group(2))
        self.assertGreater(accepted, 0)
        self.assertLessEqual(accepted, pool.stats.verified)
        self.assertEqual(m.groups()[2:6], ("0", "0", "0", "0"))
        self.assertGreater(float(m.group(7)), 0.0)
        # The [stats] line is untouched: no human units there.
        for line in miner.lines():
            if line.startswith("[stats] "):
                self.assertRegex(line, r"^\[stats\] hashrate=\d+\.\d H/s accepted=")

    def test_unknown_engine_name_is_said_in_the_banner(self):
        pool = self.pool(job_interval=None)
        miner = self.mine(pool, "--engine", "sha256d", threads=1)
        self.assertLine(miner, r"^\[start\] .*engine: ref \(reference; --engine fast for the fast kernels\)")
        miner.send("STOP")
        self.assertStops(miner)

    def test_summary_after_a_signal(self):
        import signal
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                pool = self.pool(job_interval=None)
                miner = self.mine(pool, threads=1)
                self.assertLine(miner, r"^connected to ")
                miner.signal(sig)
                self.assertLine(miner, r"^\[summary\] ran ", timeout=5)
                self.assertStops(miner)


class ServerForms(OperatorCase):
    def test_url_forms_pools_print(self):
        plain = self.pool(job_interval=None, difficulty=0.0002)
        tls = self.pool(job_interval=None, difficulty=0.0002, tls=self.pki.localhost)
        cases = [
            (["--url", f"stratum+tcp://127.0.0.1:{plain.port}"], plain, r"127\.0\.0\.1:%d, worker=\S+$"),
            (["-o", f"tcp://127.0.0.1:{plain.port}/"], plain, r"127\.0\.0\.1:%d, worker=\S+$"),
            (["--url", f"[::1]:{unused_port('::1')}", "--url2", f"127.0.0.1:{plain.port}"], plain,
             r"127\.0\.0\.1:%d, worker=\S+$"),
            (["-o", f"stratum+ssl://localhost:{tls.port}", "--tls-ca", self.pki.ca_cert], tls,
             r"localhost:%d, worker=\S+ \(TLS\)$"),
            (["--url=stratum+tls://localhost:%d" % tls.port, "--tls-ca=" + self.pki.ca_cert], tls,
             r"localhost:%d, worker=\S+ \(TLS\)$"),
        ]
        for args, pool, connected in cases:
            with self.subTest(args=args):
                before = pool.stats.verified
                miner = self.miner(*args, "-u", WORKER, "-t", "1")
                self.assertLine(miner, r"^connected to " + connected % pool.port, timeout=20)
                self.assertEventually(lambda: pool.stats.verified > before, "a share", timeout=30)
                miner.send("STOP")
                self.assertStops(miner)

    def test_a_scheme_the_miner_does_not_speak_is_refused(self):
        miner = self.miner("--url", "ftp://127.0.0.1:3333", "--worker", WORKER)
        self.assertStops(miner, status=2)
        lines = miner.lines()
        self.assertEqual(lines[0], "--url: 'ftp://' is not a scheme the miner speaks (in ftp://127.0.0.1:3333); "
                                   "write the server as host:port, stratum+tcp://host:port, tcp://host:port, or "
                                   "stratum+ssl:// or stratum+tls:// for TLS, or http://host:port or "
                                   "https://host:port for a node's JSON-RPC")
        self.assertTrue(lines[1].startswith("error: incomplete configuration"), lines)


class FailureReasons(OperatorCase):
    def test_refused_connection_is_named_once_a_minute(self):
        port = unused_port()
        miner = self.miner("--url", f"127.0.0.1:{port}", "--worker", WORKER, "--threads", "1")
        self.assertLine(miner, r"^\[pool\] 127\.0\.0\.1:%d: connection refused$" % port, timeout=10)
        self.assertLine(miner, ALL_FAILED, timeout=5)
        # Two more rounds, 5 s apart: the same reason is not repeated.
        self.assertLine(miner, ALL_FAILED, timeout=15, start=miner.index_of(ALL_FAILED) + 1)
        self.assertEqual(miner.count(r"^\[pool\] 127\.0\.0\.1:%d: " % port), 1)
        reason_at = miner.index_of(r"^\[pool\] ")
        self.assertLess(reason_at, miner.index_of(ALL_FAILED), "the reason comes before the summary line")
        miner.send("STOP")
        self.assertStops(miner)

    def test_a_web_server_is_named_once_a_minute(self):
        # The line the handshake always printed stays; the failure line names
        # the server and what it is, once, however often it is tried.
        def web_page(server, sock):
            sock.recv(4096)
            sock.sendall(b"<!DOCTYPE HTML>\r\n<html><body>It works</body></html>\r\n")
            time.sleep(0.2)

        server = RawServer(web_page)
        self.addCleanup(server.stop)
        miner = self.miner("--url", f"127.0.0.1:{server.port}", "--worker", WORKER, "--threads", "1")
        named = r"^\[pool\] 127\.0\.0\.1:%d: it answered with HTTP, not Stratum$" % server.port
        self.assertLine(miner, named, timeout=10)
        self.assertLine(miner, r"^subscribe: could not parse response: <!DOCTYPE HTML>", timeout=5)
        self.assertEventually(lambda: server.connections >= 2, "no second attempt", timeout=15)
        time.sleep(0.5)
        miner.send("STOP")
        self.assertStops(miner)
        self.assertEqual(miner.count(named), 1)

    def test_plain_client_against_a_tls_server(self):
        pool = self.pool(job_interval=None, tls=self.pki.localhost)
        miner = self.miner("--url", f"127.0.0.1:{pool.port}", "--worker", WORKER, "--threads", "1",
                           "--handshake-timeout", "3")
        self.assertLine(miner, r"^\[pool\] 127\.0\.0\.1:%d: this server speaks TLS: add --tls \(or write the "
                               r"server as stratum\+ssl://127\.0\.0\.1:%d\)$" % (pool.port, pool.port), timeout=15)
        miner.send("STOP")
        self.assertStops(miner)

    def test_tls_client_against_a_plain_server(self):
        server = RawServer(answer_in_plain_text)
        self.addCleanup(server.stop)
        miner = self.miner("--url", f"127.0.0.1:{server.port}", "--tls", "--worker", WORKER, "--threads", "1")
        self.assertLine(miner, r"^\[pool\] 127\.0\.0\.1:%d: this server does not speak TLS \(remove --tls\)$"
                        % server.port, timeout=15)
        self.assertLine(miner, ALL_FAILED, timeout=5)
        miner.send("STOP")
        self.assertStops(miner)

    def test_tls_client_against_a_silent_plain_server(self):
        pool = self.pool(job_interval=None)
        miner = self.miner("--url", f"127.0.0.1:{pool.port}", "--tls", "--worker", WORKER, "--threads", "1",
                           "--handshake-timeout", "3")
        self.assertLine(miner, r"^\[pool\] 127\.0\.0\.1:%d: no TLS answer within 3 s \(if this server does not "
                               r"speak TLS, remove --tls\)$" % pool.port, timeout=15)
        miner.send("STOP")
        self.assertStops(miner)
        self.assertEqual(pool.stats.subscribes, 0, "nothing was sent in the clear")

    def test_certificate_that_does_not_verify_is_named(self):
        pool = self.pool(job_interval=None, tls=self.pki.wrong_name)
        miner = self.miner("--url", f"localhost:{pool.port}", "--tls", "--tls-ca", self.pki.ca_cert,
                           "--worker", WORKER, "--threads", "1")
        self.assertLine(miner, r"^\[pool\] localhost:%d: certificate not accepted: " % pool.port, timeout=15)
        miner.send("STOP")
        self.assertStops(miner)


class WorkerChecks(OperatorCase):
    def test_authorize_refusal_hint_comes_once(self):
        pool = self.pool(job_interval=None, authorize_result=False)
        miner = self.mine(pool, threads=1)
        self.assertLine(miner, r"^authorize rejected: ")
        self.assertLine(miner, r"^hint: 127\.0\.0\.1:%d refused the worker '%s': check the wallet address and the "
                               r"worker name \(wallet\.workername\)$" % (pool.port, re.escape(WORKER)))
        self.assertLine(miner, r"^authorize rejected: ", timeout=15, start=miner.index_of(r"^hint: ") + 1)
        self.assertEqual(miner.count(r"^hint: "), 1)
        miner.send("STOP")
        self.assertStops(miner)

    def test_wallet_warning_only_for_a_mistyped_address(self):
        pool = self.pool(job_interval=None)
        typo = WALLET[:-1] + ("q" if WALLET[-1] != "q" else "p")
        cases = [(typo + ".rig", True), (WORKER, False), ("myaccount.rig", False)]
        for worker, warned in cases:
            with self.subTest(worker=worker):
                miner = self.mine(pool, threads=1, worker=worker)
                self.assertLine(miner, r"^connected to ")
                miner.send("STOP")
                self.assertStops(miner)
                warnings = [line for line in miner.lines() if line.startswith("warning: the wallet address")]
                self.assertEqual(len(warnings), 1 if warned else 0, miner.lines())
                if warned:
                    self.assertIn(typo, warnings[0])
                    self.assertIn("not a valid Bech32/Bech32m string", warnings[0])


if __name__ == "__main__":
    unittest.main()
