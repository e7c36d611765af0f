"""Pinned TLS keys end to end: with a pin and no CA bundle the server's key
and dates decide (a self-signed certificate, or one for another name, is
mined on); with a CA bundle as well, chain, name and key must all pass; a
key that matches no pin is refused with both hashes and not a line of
Stratum is sent; --tls-print-pin shows what the server sends."""
import datetime
import re
import subprocess

from e2e import ALL_FAILED, BINARY, RUNNER, WORKER, E2ETestCase, unused_port
from socks import ProxyCase

import certs  # noqa: E402  (tests/pool is on the path once e2e is imported)

PINNED_ONLY = r"^tls: connection to {} verified OK \(TLSv1\.[23]\) by its pinned key; chain and name not checked$"
PINNED_AND_CA = r"^tls: connection to {} verified OK \(TLSv1\.[23]\), key pinned$"
REFUSED = r"^tls: refusing {}: {}$"


class PinCase(certs.PkiFixture, E2ETestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.pin = {name: certs.spki_pin(getattr(cls.pki, name))
                   for name in ("localhost", "wrong_name", "self_signed", "expired", "ip")}

    def pinned_miner(self, host, pool, *extra):
        return self.miner("--url", f"{host}:{pool.port}", "--tls", "--worker", WORKER, "--threads", "1", *extra)

    def assertNothingInTheClear(self, pool):
        self.assertEqual(pool.stats.lines_received, 0, pool.received_lines())


class PinnedKey(PinCase):
    def test_the_three_combinations(self):
        other = self.pin["ip"]
        cases = [
            # (label, certificate, --url host, pins, with the CA, mines, line)
            ("self-signed, pin only", "self_signed", "localhost", [self.pin["self_signed"]], False, True,
             PINNED_ONLY.format("localhost")),
            ("another name, pin only: the name is not checked", "wrong_name", "localhost",
             [other, self.pin["wrong_name"]], False, True, PINNED_ONLY.format("localhost")),
            ("pin and CA", "localhost", "localhost", [self.pin["localhost"]], True, True,
             PINNED_AND_CA.format("localhost")),
            ("pin and CA, the name fails", "wrong_name", "localhost", [self.pin["wrong_name"]], True, False,
             r"^tls: handshake to localhost failed: .*certificate verify failed$"),
            ("pin and CA, the chain fails", "self_signed", "localhost", [self.pin["self_signed"]], True, False,
             r"^tls: handshake to localhost failed: .*certificate verify failed$"),
            ("expired, pin only", "expired", "127.0.0.1", [self.pin["expired"]], False, False,
             REFUSED.format(r"127\.0\.0\.1", re.escape("the certificate expired on 2020-01-02 00:00:00 UTC"))),
        ]
        for label, cert, host, pins, ca, mines, line in cases:
            with self.subTest(label):
                pool = self.pool(tls=getattr(self.pki, cert), job_interval=None, difficulty=0.0002)
                extra = ["--tls-pin", ";".join(pins)] + (["--tls-ca", self.pki.ca_cert] if ca else [])
                miner = self.pinned_miner(host, pool, *extra)
                self.assertLine(miner, line)
                if mines:
                    self.assertEventually(lambda: pool.stats.verified >= 2, "two verified shares", timeout=60)
                    miner.send("STOP")
                    self.assertStops(miner)
                    self.assertSharesClean(pool, require=True)
                else:
                    self.assertLine(miner, ALL_FAILED)
                    self.assertStopsFast(miner)
                    self.assertNothingInTheClear(pool)

    def test_mismatch_names_both_hashes_and_sends_nothing(self):
        pool = self.pool(tls=self.pki.self_signed, job_interval=None)
        wanted = self.pin["localhost"] + ";" + self.pin["ip"]
        miner = self.pinned_miner("127.0.0.1", pool, "--tls-pin", wanted)
        why = f"the server's key {self.pin['self_signed']} matches no pin (pinned: {wanted})"
        self.assertLine(miner, REFUSED.format(r"127\.0\.0\.1", re.escape(why)))
        self.assertLine(miner, r"^\[pool\] 127\.0\.0\.1:{}: {}$".format(pool.port, re.escape(why)))
        self.assertLine(miner, ALL_FAILED)
        self.assertStopsFast(miner)
        # The handshake finished (the key is only known then), and then the
        # connection was dropped without a line.
        self.assertTrue(pool.wait_for(lambda: pool.stats.connections >= 1, 5))
        self.assertNothingInTheClear(pool)

    def test_each_server_has_its_own_pins(self):
        # The primary is down; the secondary's pin lets its self-signed
        # certificate through, and the primary's pin does not apply to it.
        secondary = self.pool(tls=self.pki.self_signed, job_interval=None, difficulty=0.0002)
        miner = self.miner("--url", f"127.0.0.1:{unused_port()}", "--tls", "--tls-pin", self.pin["localhost"],
                           "--url2", f"localhost:{secondary.port}", "--tls2", "--tls-pin2",
                           self.pin["self_signed"], "--worker", WORKER, "--threads", "1")
        self.assertLine(miner, r"^\[start\] primary server's TLS key pinned \(1 pin\); "
                               r"its chain and host name are not checked$")
        self.assertLine(miner, PINNED_ONLY.format("localhost"))
        self.assertEventually(lambda: secondary.stats.verified >= 1, "a verified share", timeout=60)
        miner.send("STOP")
        self.assertStops(miner)
        self.assertSharesClean(secondary, require=True)


    def test_a_pin_for_a_plain_server_is_said_to_be_unused(self):
        pool = self.pool(job_interval=None)
        miner = self.miner("--url", f"127.0.0.1:{pool.port}", "--tls-pin", self.pin["localhost"], "--worker", WORKER,
                           "--threads", "1")
        self.assertLine(miner, r"^warning: --tls-pin is set for the primary server, which is not TLS: "
                               r"the pin is not used \(add --tls\)$")
        self.assertStopsFast(miner)


class PrintPin(ProxyCase, PinCase):
    def dates(self, pair):
        out = subprocess.run(["openssl", "x509", "-in", pair.cert, "-noout", "-startdate", "-enddate"],
                             capture_output=True, check=True, timeout=30).stdout.decode()
        found = dict(line.split("=", 1) for line in out.splitlines())

        def readable(text):
            when = datetime.datetime.strptime(" ".join(text.split()), "%b %d %H:%M:%S %Y GMT")
            return when.strftime("%Y-%m-%d %H:%M:%S UTC")
        return readable(found["notBefore"]), readable(found["notAfter"])

    def test_prints_the_pin_subject_and_dates_of_what_the_server_sends(self):
        for name in ("self_signed", "expired"):
            with self.subTest(name):
                pair = getattr(self.pki, name)
                pool = self.pool(tls=pair, job_interval=None)
                r = subprocess.run([*RUNNER, BINARY, "--tls-print-pin", f"127.0.0.1:{pool.port}"],
                                   capture_output=True, timeout=60)
                not_before, not_after = self.dates(pair)
                pin = self.pin[name]
                want = (f"pin:        {pin}\n"
                        "subject:    CN=localhost\n"
                        f"not before: {not_before}\n"
                        f"not after:  {not_after}\n"
                        "Anyone between this machine and the pool could have sent this certificate: compare the "
                        "pin\nwith the one the pool's operator publishes (on its web site, signed, or in person) "
                        f"before\nyou mine with --tls-pin '{pin}'.\n")
                self.assertEqual((r.returncode, r.stdout.decode().replace("\r\n", "\n")), (0, want), r.stderr)
                self.assertNothingInTheClear(pool)

    def test_through_the_proxy_on_the_line(self):
        pool = self.pool(tls=self.pki.self_signed, job_interval=None)
        proxy = self.danted()
        # The proxy resolves "localhost"; the miner looks up nothing but it.
        r = subprocess.run([*RUNNER, BINARY, "--proxy", proxy.url(), "--tls-print-pin", f"localhost:{pool.port}"],
                           capture_output=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.decode().splitlines()[0], f"pin:        {self.pin['self_signed']}")
        self.assertRegex(proxy.log_text(), rf"\.{pool.port}\b", "danted logged the connection")
        r = subprocess.run([*RUNNER, BINARY, "--tls-print-pin", f"localhost:{pool.port}", "--proxy=socks5://h"],
                           capture_output=True, timeout=60)
        self.assertEqual((r.returncode, r.stdout, r.stderr.decode().replace("\r\n", "\n")),
                         (2, b"", "error: --proxy: the proxy needs HOST:PORT\n"))

    def test_a_server_without_tls(self):
        port = unused_port()
        r = subprocess.run([*RUNNER, BINARY, "--tls-print-pin", f"127.0.0.1:{port}"], capture_output=True,
                           timeout=60)
        self.assertEqual((r.returncode, r.stdout),
                         (1, b""))
        self.assertEqual(r.stderr.decode().replace("\r\n", "\n"),
                         f"error: --tls-print-pin 127.0.0.1:{port}: connection refused\n")


if __name__ == "__main__":
    import unittest
    unittest.main()
