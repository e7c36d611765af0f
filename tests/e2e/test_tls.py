"""TLS end to end: the miner mines only over a connection whose certificate
chain and host name (or IP address) verified, never falls back to plain TCP on
a TLS endpoint, and keeps one TLS session healthy while it reads jobs and
writes shares at the same time."""
import os
import re
import shutil
import stat
import tempfile
import time
import unittest
from unittest import mock

import e2e
from e2e import ALL_FAILED, WORKER, E2ETestCase

import certs  # noqa: E402  (tests/pool is on the path once e2e is imported)

VERIFIED = r"^tls: connection to {} verified OK \((TLSv1\.[23])\)$"

class TlsCase(certs.PkiFixture, E2ETestCase):
    def tls_miner(self, host, pool, *extra, ca=True, threads=1):
        args = ["--url", f"{host}:{pool.port}", "--tls", "--worker", WORKER, "--threads", str(threads)]
        if ca:
            args += ["--tls-ca", self.pki.ca_cert]
        return self.miner(*args, *extra)

    def assertNothingInTheClear(self, pool):
        """No Stratum line reached the pool: nothing was sent before or instead
        of a verified handshake."""
        self.assertEqual(pool.stats.lines_received, 0, pool.received_lines())
        self.assertEqual(pool.stats.tls_ok, 0)


class VerifiedConnection(TlsCase):
    def test_mines_over_a_verified_connection(self):
        cases = [
            # (label, pool host, --url host, certificate, server name the pool saw)
            ("by name", "127.0.0.1", "localhost", self.pki.localhost, "localhost"),
            ("by IPv4 literal", "127.0.0.1", "127.0.0.1", self.pki.ip, None),
            ("by IPv6 literal", "::1", "::1", self.pki.ip, None),
        ]
        for label, pool_host, url_host, pair, sni in cases:
            with self.subTest(label):
                pool = self.pool(host=pool_host, tls=pair, job_interval=None, difficulty=0.0002)
                miner = self.tls_miner(url_host, pool)
                version = self.assertLine(miner, VERIFIED.format(re.escape(url_host))).group(1)
                self.assertLine(miner, r"^connected to {}:{}, worker={} \(TLS\)$".format(
                    re.escape(url_host), pool.port, re.escape(WORKER)))
                self.assertEventually(lambda: pool.stats.verified >= 3, "three verified shares", timeout=60)
                miner.send("STOP")
                self.assertStops(miner)
                info = pool.connection(1)
                self.assertEqual((info.tls, info.tls_version), (True, version))
                self.assertTrue(info.sni_seen)
                self.assertEqual(info.sni, sni, "server name indication")
                self.assertTrue(info.subscribe_exact and info.authorize_exact)
                self.assertTrue(all(s.verdict == "accepted" for s in pool.shares()), pool.shares())


class RefusedConnection(TlsCase):
    def test_unverified_server_is_never_used(self):
        handshake_failed = r"^tls: handshake to {} failed: .*certificate verify failed$"
        cases = [
            # (label, certificate, --url host, pass the test CA)
            ("wrong name", self.pki.wrong_name, "localhost", True),
            ("name certificate for an IP literal", self.pki.localhost, "127.0.0.1", True),
            ("IP certificate for a name", self.pki.ip, "localhost", True),
            ("self-signed", self.pki.self_signed, "localhost", True),
            ("default trust store only", self.pki.localhost, "localhost", False),
        ]
        for label, pair, host, ca in cases:
            with self.subTest(label):
                pool = self.pool(tls=pair, job_interval=None)
                miner = self.tls_miner(host, pool, ca=ca)
                self.assertLine(miner, handshake_failed.format(re.escape(host)))
                self.assertLine(miner, ALL_FAILED)
                # One TCP connection for the attempt: no second, plaintext try.
                self.assertTrue(pool.wait_for(lambda: pool.stats.tls_failed == 1, 5))
                self.assertEqual(pool.stats.connections, 1)
                miner.send("STOP")
                self.assertStops(miner)
                self.assertNothingInTheClear(pool)
                self.assertEqual(miner.count(r"^connected to |verified OK"), 0, miner.lines())

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("unshare"),
                         "needs root and unshare to map the wildcard name to 127.0.0.1")
    def test_partial_wildcard_in_first_label_is_refused(self):
        # The certificate names l*.vorn.localhost; the name is made to resolve
        # to 127.0.0.1 in a private mount namespace of the miner only.
        tmp = tempfile.mkdtemp(prefix="vorn-e2e-hosts-")
        self.addCleanup(shutil.rmtree, tmp, ignore_errors=True)
        hosts = os.path.join(tmp, "hosts")
        with open(hosts, "w") as f:
            f.write(f"127.0.0.1 localhost {certs.PARTIAL_WILDCARD_HOST}\n")
        wrapper = os.path.join(tmp, "vornminer")
        with open(wrapper, "w") as f:
            f.write("#!/bin/sh\nexec unshare -m sh -c 'mount --bind \"$0\" /etc/hosts && exec \"$@\"' "
                    f"'{hosts}' '{os.path.abspath(e2e.BINARY)}' \"$@\"\n")
        os.chmod(wrapper, stat.S_IRWXU)
        pool = self.pool(tls=self.pki.partial_wildcard, job_interval=None)
        with mock.patch.object(e2e, "BINARY", wrapper):
            miner = self.tls_miner(certs.PARTIAL_WILDCARD_HOST, pool)
        m = miner.wait_line(r"^tls: |^connect failed", timeout=20)
        if m is None or pool.stats.connections == 0:
            self.skipTest("the name did not resolve inside the namespace: " + "\n".join(miner.lines()))
        self.assertLine(miner, r"^tls: handshake to {} failed: .*certificate verify failed$".format(
            re.escape(certs.PARTIAL_WILDCARD_HOST)))
        self.assertLine(miner, ALL_FAILED)
        miner.send("STOP")
        self.assertStops(miner)
        self.assertNothingInTheClear(pool)

    def test_a_ca_bundle_that_does_not_load_is_a_configuration_error(self):
        tmp = tempfile.mkdtemp(prefix="vorn-e2e-ca-")
        self.addCleanup(shutil.rmtree, tmp, ignore_errors=True)
        junk = os.path.join(tmp, "junk.pem")
        with open(junk, "w") as f:
            f.write("this is not a certificate\n")
        paths = {"missing file": os.path.join(tmp, "missing.pem"), "not PEM": junk, "a directory": tmp}
        # A TLS pool whose certificate the system's store would not verify
        # either; what matters is that nothing is tried at all.
        runs = {}
        for label, path in paths.items():
            pool = self.pool(tls=self.pki.localhost, job_interval=None)
            miner = self.miner("--url", f"localhost:{pool.port}", "--tls", "--tls-ca", path,
                               "--worker", WORKER, "--threads", "1")
            runs[label] = (pool, miner)
        for label, path in paths.items():
            pool, miner = runs[label]
            with self.subTest(label):
                self.assertStops(miner, status=2)
                self.assertEqual(len(miner.lines()), 1, miner.lines())
                self.assertRegex(miner.lines()[0],
                                 r"^error: could not load CA bundle '{}' \(--tls-ca\): \S".format(re.escape(path)))
                self.assertEqual(pool.stats.connections, 0, "no connection before the settings are sound")


class Failover(TlsCase):
    def test_failed_tls_primary_fails_over_to_plain_secondary(self):
        primary = self.pool(tls=self.pki.self_signed, job_interval=None)
        secondary = self.pool(job_interval=None, difficulty=0.0002)
        miner = self.miner("--url", f"localhost:{primary.port}", "--tls", "--tls-ca", self.pki.ca_cert,
                           "--url2", secondary.hostport, "--worker", WORKER, "--threads", "1")
        self.assertLine(miner, r"^tls: handshake to localhost failed: ")
        self.assertLine(miner, r"^connected to 127\.0\.0\.1:{}, worker={}$".format(
            secondary.port, re.escape(WORKER)))
        self.assertEventually(lambda: secondary.stats.verified >= 2, "shares on the secondary", timeout=60)
        miner.send("STOP")
        self.assertStops(miner)
        self.assertEqual((primary.stats.connections, primary.stats.tls_failed), (1, 1),
                         "one TLS attempt on the primary, no plaintext retry")
        self.assertNothingInTheClear(primary)
        info = secondary.connection(1)
        self.assertFalse(info.tls)
        self.assertTrue(info.subscribe_exact and info.authorize_exact)
        self.assertEqual(miner.count(r"^connect failed"), 0)


class TlsMiningRun(TlsCase):
    # Enough shares and difficulty changes that submissions keep crossing
    # incoming jobs on the one TLS session. Waits on counts, not on time, so a
    # slower (sanitizer) build just takes longer.
    SHARES = 60
    DIFFICULTIES = (0.0001, 0.0003, 0.0002)
    MIN_DIFFICULTY_CHANGES = 10

    def test_many_shares_while_jobs_and_difficulty_change(self):
        pool = self.pool(tls=self.pki.localhost, job_interval=0.5, difficulty=self.DIFFICULTIES[0])
        miner = self.tls_miner("localhost", pool, threads=2)
        self.assertLine(miner, VERIFIED.format("localhost"), timeout=30)
        self.assertLine(miner, r" \(TLS\)$", timeout=30)
        changes = 0
        deadline = time.monotonic() + 240
        while time.monotonic() < deadline:
            if pool.stats.verified >= self.SHARES and changes >= self.MIN_DIFFICULTY_CHANGES:
                break
            time.sleep(1.5)
            changes += 1
            pool.send_set_difficulty(self.DIFFICULTIES[changes % len(self.DIFFICULTIES)])
        # The last change may still be on its way when the loop ends.
        self.assertEventually(lambda: miner.count(r"^\[diff\] share difficulty -> ") >= changes + 1,
                              "a [diff] line for the first difficulty and for every change", timeout=30)
        miner.send("STOP")
        self.assertStops(miner, timeout=30)

        stats = pool.stats
        self.assertGreaterEqual(stats.verified, self.SHARES, f"verified shares within the deadline: {stats}")
        shares = pool.shares()
        bad = [s for s in shares if s.verdict != "accepted" or not s.exact_form]
        self.assertEqual(bad, [], "every share verifies in the exact submit form")
        keys = [(s.job_id, s.en1, s.en2, s.ntime, s.nonce) for s in shares]
        self.assertEqual(len(keys), len(set(keys)), "a share was submitted twice")
        self.assertGreater(len({s.job_id for s in shares}), 5, "shares across many jobs")
        self.assertGreater(len({s.difficulty for s in shares}), 1, "shares across difficulty changes")
        # One session throughout: the connection never broke.
        self.assertEqual((stats.connections, stats.tls_ok), (1, 1))
        self.assertEqual(miner.count(r"^disconnected"), 0)
        # Under a sanitizer build its reports land in the miner's stderr.
        reports = [line for line in miner.lines() if "Sanitizer" in line]
        self.assertEqual(reports, [], "\n".join(miner.lines()[-60:]))


if __name__ == "__main__":
    unittest.main()
