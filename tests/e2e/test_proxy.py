"""Mining through a SOCKS5 proxy: a real one (Debian's danted) with and
without a login, plain and TLS, every share verified by the pool; the
proxy's refusals said in words; a proxy that is down or refuses one server
counting as that server's failed attempt; and our own hostile proxy for the
replies a real one never sends. With a proxy set, nothing ever connects to
a pool directly."""
import re
import time

from e2e import ALL_FAILED, WORKER, E2ETestCase, unused_port
from socks import ProxyCase, ProxyUser

import certs  # noqa: E402  (tests/pool is on the path once e2e is imported)

CONNECTED = r"^connected to {}:{}, worker={}{}$"


class Through(ProxyCase, certs.PkiFixture, E2ETestCase):
    def proxied(self, url, proxy, *extra, threads=1):
        return self.miner("--url", url, "--worker", WORKER, "--threads", str(threads), "--proxy", proxy, *extra)

    def failure(self, server, proxy_port, why):
        """The line of an attempt that failed at the proxy."""
        return r"^\[pool\] {}: proxy 127\.0\.0\.1:{}: {}$".format(re.escape(server), proxy_port, re.escape(why))


class ThroughDanted(Through):
    def test_mines_plain_and_tls_with_and_without_a_login(self):
        cases = [
            # (label, TLS, login)
            ("plain, no login", False, False),
            ("TLS, no login", True, False),
            ("plain, login", False, True),
            ("TLS, login", True, True),
        ]
        for label, tls, login in cases:
            with self.subTest(label):
                user = None
                if login:
                    user = ProxyUser(self)
                    self.addCleanup(user.remove)
                proxy = self.danted(login=login)
                pool = self.pool(tls=self.pki.localhost if tls else None, job_interval=None, difficulty=0.0002)
                # By name: the proxy resolves "localhost", and TLS is
                # verified against it inside the tunnel.
                extra = ["--tls", "--tls-ca", self.pki.ca_cert] if tls else []
                url = proxy.url(user.name, user.password) if user else proxy.url()
                miner = self.proxied(f"localhost:{pool.port}", url, *extra)
                self.assertLine(miner, r"^\[start\] every connection goes through the SOCKS5 proxy 127\.0\.0\.1:{}, "
                                       r"which resolves the servers' names$".format(proxy.port))
                if tls:
                    self.assertLine(miner, r"^tls: connection to localhost verified OK \(TLSv1\.[23]\)$")
                self.assertLine(miner, CONNECTED.format("localhost", pool.port, re.escape(WORKER),
                                                        r" \(TLS\)" if tls else ""))
                self.assertEventually(lambda: pool.stats.verified >= 2, "two verified shares", timeout=60)
                miner.send("STOP")
                self.assertStops(miner)
                self.assertSharesClean(pool, require=True)
                # The pool was reached from the proxy, and only from it.
                self.assertEqual(pool.stats.connections, 1)
                self.assertRegex(proxy.log_text(), rf"\.{pool.port}\b", "danted logged the connection")
                if user:
                    self.assertNotIn(user.password, "\n".join(miner.lines() + miner.stdout_lines()))

    def test_refusals_are_said_and_fail_the_attempt(self):
        pool = self.pool(job_interval=None)
        blocking = self.danted(block_port=pool.port)
        cases = [
            # (label, whether it needs the test user, the proxy URL from the user, reason)
            ("destination refused by a rule", False, lambda user: blocking.url(),
             "connection refused by the proxy (connection not allowed by ruleset)"),
            ("wrong password", True, lambda user: self.login.url(user.name, "not-" + user.password),
             "the proxy refused the user name or password"),
            ("no login given", True, lambda user: self.login.url(),
             "the proxy wants a login (give it as socks5://USER:PASS@HOST:PORT)"),
        ]
        user = None
        for label, needs_user, url_of, why in cases:
            with self.subTest(label):
                if needs_user and user is None:
                    user = ProxyUser(self)
                    self.addCleanup(user.remove)
                    self.login = self.danted(login=True)
                url = url_of(user)
                miner = self.proxied(f"127.0.0.1:{pool.port}", url)
                self.assertLine(miner, self.failure(f"127.0.0.1:{pool.port}", url.rsplit(":", 1)[1], why))
                self.assertLine(miner, ALL_FAILED)
                self.assertStopsFast(miner)
                if user:
                    self.assertNotIn(user.password, "\n".join(miner.lines()))
        self.assertEqual(pool.stats.connections, 0, "nothing reached the pool")

    def test_failover_through_the_proxy_and_never_around_it(self):
        # The proxy refuses the primary: the secondary is tried through it.
        primary = self.pool(job_interval=None)
        secondary = self.pool(job_interval=None, difficulty=0.0002)
        proxy = self.danted(block_port=primary.port)
        miner = self.proxied(f"127.0.0.1:{primary.port}", proxy.url(), "--url2", f"127.0.0.1:{secondary.port}")
        self.assertLine(miner, self.failure(f"127.0.0.1:{primary.port}", proxy.port,
                                            "connection refused by the proxy (connection not allowed by ruleset)"))
        self.assertLine(miner, CONNECTED.format(r"127\.0\.0\.1", secondary.port, re.escape(WORKER), ""))
        self.assertEventually(lambda: secondary.stats.verified >= 1, "a verified share on the secondary",
                              timeout=60)
        miner.send("STOP")
        self.assertStops(miner)
        self.assertSharesClean(secondary, require=True)
        self.assertEqual(primary.stats.connections, 0)

    def test_the_look_at_the_primary_and_a_redirect_go_through_it(self):
        primary = self.pool(extranonce2_size=0, job_interval=None)  # refuses every handshake at first
        secondary = self.pool(job_interval=None, difficulty=0.0002)
        target = self.pool(job_interval=None, difficulty=0.0002)
        proxy = self.danted()
        miner = self.proxied(f"127.0.0.1:{primary.port}", proxy.url(), "--url2", f"127.0.0.1:{secondary.port}",
                             "--primary-check", "2")
        self.assertLine(miner, CONNECTED.format(r"127\.0\.0\.1", secondary.port, re.escape(WORKER), ""), timeout=40)
        primary.configure(extranonce2_size=4, difficulty=0.0002)
        self.assertLine(miner, r"^\[pool\] the primary 127\.0\.0\.1:%d answers again; moving back to it$"
                        % primary.port, timeout=20)
        self.assertLine(miner, CONNECTED.format(r"127\.0\.0\.1", primary.port, re.escape(WORKER), ""))
        primary.send_client_reconnect(["localhost", target.port, 0])
        self.assertLine(miner, CONNECTED.format("localhost", target.port, re.escape(WORKER), ""), timeout=15)
        self.assertEventually(lambda: target.stats.verified >= 1, "shares on the redirect's server", timeout=30)
        self.assertStopsFast(miner)
        self.assertSharesClean(secondary, target)
        # Every connection to the primary, the looks at it included, and the
        # one to the redirect's server went through the proxy.
        log = proxy.log_text()
        self.assertGreaterEqual(len(re.findall(rf"127\.0\.0\.1\.{primary.port}\b", log)), primary.stats.connections)
        self.assertEqual(len(re.findall(rf"127\.0\.0\.1\.{target.port}\b", log)), target.stats.connections)

    def test_a_proxy_that_is_down_fails_each_server_and_nothing_goes_around_it(self):
        primary = self.pool(job_interval=None)
        secondary = self.pool(job_interval=None, difficulty=0.0002)
        proxy = self.danted()
        proxy.stop()
        miner = self.proxied(f"127.0.0.1:{primary.port}", proxy.url(), "--url2", f"127.0.0.1:{secondary.port}")
        for pool in (primary, secondary):
            self.assertLine(miner, self.failure(f"127.0.0.1:{pool.port}", proxy.port, "connection refused"))
        self.assertLine(miner, ALL_FAILED)
        # Both servers are up, but a proxy was asked for: no direct connection.
        time.sleep(1)
        self.assertEqual((primary.stats.connections, secondary.stats.connections), (0, 0))
        self.assertStopsFast(miner)


class ThroughHostileProxy(Through):
    def test_replies_no_real_proxy_sends(self):
        def connect_reply(tail):
            def script(sock):
                sock.sendall(b"\x05\x00")
                sock.recv(300)  # the CONNECT request
                sock.sendall(tail)
                sock.close()
            return script

        def closing(reply):
            def script(sock):
                sock.sendall(reply)
                sock.close()
            return script

        cases = [
            # (label, reply, reason)
            ("cut-off method reply", closing(b"\x05"),
             "the proxy closed the connection (choosing a login method: a cut-off reply)"),
            ("cut-off CONNECT reply", connect_reply(b"\x05\x00\x00\x01\x7f\x00"),
             "the proxy closed the connection (connecting to the pool: a cut-off reply)"),
            ("unknown address type", connect_reply(b"\x05\x00\x00\x07" + bytes(16)),
             "the proxy's answer to CONNECT has an unknown address type (0x07)"),
            ("undefined reply code", connect_reply(b"\x05\x99\x00\x01" + bytes(6)),
             "connection refused by the proxy (reply code 0x99, which SOCKS5 does not define)"),
            ("host unreachable", connect_reply(b"\x05\x04\x00\x01" + bytes(6)),
             "connection refused by the proxy (host unreachable)"),
            ("64 KB in reply to the greeting", b"A" * 65536, "this is not a SOCKS5 proxy (its reply starts with 0x41)"),
            ("an HTTP proxy", b"HTTP/1.1 400 Bad Request\r\n\r\n", "this is not a SOCKS5 proxy (its reply starts with 0x48)"),
            ("a method never offered", b"\x05\x02", "the proxy chose a login method it was not offered (0x02)"),
            ("silent", None, "no answer from the proxy within the handshake timeout (choosing a login method)"),
        ]
        server = f"127.0.0.1:{unused_port()}"
        for label, reply, why in cases:
            with self.subTest(label):
                proxy = self.hostile(reply)
                miner = self.proxied(server, proxy.url(), "--handshake-timeout", "1")
                self.assertLine(miner, self.failure(server, proxy.port, why))
                self.assertLine(miner, ALL_FAILED)
                self.assertStopsFast(miner)

    def test_stop_ends_the_wait_on_a_silent_proxy(self):
        proxy = self.hostile(None)
        miner = self.proxied(f"127.0.0.1:{unused_port()}", proxy.url())
        self.assertEventually(lambda: proxy.connections == 1, "the miner reached the proxy", timeout=10)
        self.assertStopsFast(miner)

    def test_the_pool_name_goes_to_the_proxy_unresolved(self):
        seen = []

        def script(sock):
            sock.sendall(b"\x05\x00")
            seen.append(sock.recv(300))
            sock.sendall(b"\x05\x04\x00\x01" + bytes(6))

        proxy = self.hostile(script)
        miner = self.proxied("pool.example.onion:3333", proxy.url())
        self.assertLine(miner, self.failure("pool.example.onion:3333", proxy.port,
                                            "connection refused by the proxy (host unreachable)"))
        self.assertStopsFast(miner)
        name = b"pool.example.onion"
        self.assertEqual(seen[0], b"\x05\x01\x00\x03" + bytes([len(name)]) + name + (3333).to_bytes(2, "big"))


if __name__ == "__main__":
    import unittest
    unittest.main()
