"""Faults a pool or a network can throw at the miner: each test bounds its time
and checks that the miner neither crashes nor hangs nor loses its way."""
import json
import os
import signal
import threading
import time
import unittest

from e2e import E2ETestCase, RawServer, WORKER, fd_count, status_kib
from vornpool import Close, Trickle

class PoolFaults(E2ETestCase):
    def raw(self, script):
        server = RawServer(script)
        self.addCleanup(server.stop)
        return server

    def test_pool_dying_mid_line_gives_a_reconnect(self):
        pool = self.pool(job_interval=None,
                         inject={"after_first_job": [b'{"id":null,"method":"mining.set_diffi', Close()]})
        miner = self.mine(pool)
        self.assertLine(miner, r"^disconnected; reconnecting\.\.\.$")
        self.assertEventually(lambda: pool.stats.connections >= 2, "a new session", timeout=15)
        miner.send("STOP")
        self.assertStops(miner)

    def test_trickled_line_is_read_whole(self):
        line = b'{"id":null,"method":"mining.set_difficulty","params":[0.0007]}\n'
        pool = self.pool(job_interval=None, inject={"after_first_job": [Trickle(line, 0.05)]})
        miner = self.mine(pool)
        self.assertLine(miner, r"^\[diff\] share difficulty -> 0\.00070000 ", timeout=30)
        self.assertEventually(lambda: pool.stats.verified >= 1, "mining goes on", timeout=40)
        miner.send("STOP")
        self.assertStops(miner)

    def test_hundred_megabyte_line_is_drained_with_bounded_memory(self):
        done = threading.Event()

        def script(server, sock):
            server.handshake(sock)
            chunk = b"x" * (1 << 20)
            sock.sendall(b'{"id":null,"method":"client.show_message","params":["')
            for _ in range(100):
                sock.sendall(chunk)
            sock.sendall(b'"]}\n{"id":null,"method":"mining.set_difficulty","params":[0.25]}\n')
            done.set()
            while not server._stop.is_set():
                if not sock.recv(4096):
                    return

        server = self.raw(script)
        miner = self.miner("--url", f"127.0.0.1:{server.port}", "--worker", WORKER, "--threads", "1")
        self.assertLine(miner, r"^\[warn\] oversized line \(8191 bytes\) drained, not parsed$", timeout=60)
        self.assertLine(miner, r"^\[diff\] share difficulty -> 0\.25000000 ", timeout=30)
        self.assertTrue(done.is_set())
        peak = status_kib(miner.pid, "VmHWM")
        self.assertLess(peak, 64 * 1024, f"peak RSS {peak} KiB while draining a 100 MB line")
        miner.send("STOP")
        self.assertStops(miner)

    def test_notify_flood_keeps_memory_flat_and_stop_responsive(self):
        pool = self.pool(job_interval=None)
        # Under AddressSanitizer freed memory sits in a quarantine that would
        # look like growth; keep it small so the figure means the same there.
        asan = os.environ.get("ASAN_OPTIONS", "")
        miner = self.miner("--url", f"127.0.0.1:{pool.port}", "--worker", WORKER, "--threads", "1",
                           env={"ASAN_OPTIONS": (asan + ":" if asan else "") + "quarantine_size_mb=1"})
        self.assertEventually(lambda: pool.stats.verified >= 1, "mining before the flood", timeout=40)
        job = pool.current_job()
        params = job.params()
        burst = b"".join(json.dumps({"id": None, "method": "mining.notify",
                                     "params": [f"f{i}"] + params[1:]}).encode() + b"\n"
                         for i in range(500))
        before = status_kib(miner.pid)
        end = time.monotonic() + 10
        while time.monotonic() < end:  # about 5,000 notifies a second
            pool.send_raw(burst)
            time.sleep(0.1)
        after = status_kib(miner.pid)
        self.assertLess(after - before, 8 * 1024, f"RSS grew from {before} to {after} KiB")
        start = time.monotonic()
        miner.send("STOP")
        self.assertStops(miner, timeout=10)
        self.assertLess(time.monotonic() - start, 10)
        self.assertGreater(miner.count(r"^\[job\] id=f"), 1000)

    def test_reset_while_a_share_is_written(self):
        pool = self.pool(job_interval=None, close_after_shares=1, close_reset=True)
        miner = self.mine(pool)
        self.assertEventually(lambda: pool.stats.connections >= 3, "sessions after resets", timeout=60)
        miner.send("STOP")
        self.assertStops(miner)
        keys = [(s.job_id, s.en2, s.nonce) for s in pool.shares()]
        self.assertEqual(len(keys), len(set(keys)), "no share sent twice")
        self.assertTrue(all(s.verdict == "accepted" for s in pool.shares()))

    def test_flapping_primary_with_a_stable_secondary(self):
        primary = self.pool(job_interval=None, close_after_seconds=1.0)
        secondary = self.pool(job_interval=None)
        miner = self.miner("--url", f"127.0.0.1:{primary.port}", "--url2", f"127.0.0.1:{secondary.port}",
                           "--worker", WORKER, "--threads", "2")
        self.assertEventually(lambda: primary.stats.connections >= 4, "the primary flaps", timeout=40)
        self.assertEventually(lambda: primary.stats.verified + secondary.stats.verified >= 3,
                              "mining goes on", timeout=40)
        miner.send("STOP")
        self.assertStops(miner)
        for p in (primary, secondary):
            self.assertTrue(all(s.verdict == "accepted" for s in p.shares()))

    def test_garbage_instead_of_a_tls_handshake(self):
        def script(server, sock):
            sock.sendall(b"HTTP/1.0 400 Bad Request\r\n\r\n" + bytes(range(256)) * 4)

        server = self.raw(script)
        miner = self.miner("--url", f"127.0.0.1:{server.port}", "--worker", WORKER, "--tls")
        self.assertLine(miner, r"^tls: handshake to 127\.0\.0\.1 failed: ", timeout=15)
        self.assertLine(miner, r"^connect failed on all configured endpoints; retrying in 5s$", timeout=15)
        miner.send("STOP")
        self.assertStops(miner, timeout=5)

    def test_silent_tls_server_is_given_up_and_the_secondary_used(self):
        def script(server, sock):
            while not server._stop.is_set() and sock.recv(4096):
                pass

        silent = self.raw(script)
        secondary = self.pool(job_interval=None)
        # The TLS handshake has --handshake-timeout to finish.
        miner = self.miner("--url", f"127.0.0.1:{silent.port}", "--tls", "--url2", f"127.0.0.1:{secondary.port}",
                           "--worker", WORKER, "--threads", "1", "--handshake-timeout", "3")
        self.assertLine(miner, r"^tls: handshake to 127\.0\.0\.1 failed: no answer within 3 s$", timeout=15)
        self.assertLine(miner, r"^connected to 127\.0\.0\.1:%d, " % secondary.port, timeout=10)
        miner.send("STOP")
        self.assertStops(miner)

    def test_stop_during_a_silent_tls_handshake(self):
        def script(server, sock):
            while not server._stop.is_set() and sock.recv(4096):
                pass

        silent = self.raw(script)
        miner = self.miner("--url", f"127.0.0.1:{silent.port}", "--tls", "--worker", WORKER)
        self.assertEventually(lambda: silent.connections >= 1, "the TLS connect began", timeout=10)
        time.sleep(1.0)
        miner.send("STOP")
        self.assertStops(miner, timeout=3)

    def test_tls_close_notify_mid_session_gives_a_reconnect(self):
        import certs
        import tempfile
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        pki = certs.make_test_pki(tmp.name)
        pool = self.pool(job_interval=None, tls=pki.localhost)
        miner = self.miner("--url", f"localhost:{pool.port}", "--tls", "--tls-ca", pki.ca_cert,
                           "--worker", WORKER, "--threads", "2")
        self.assertEventually(lambda: pool.stats.verified >= 2, "shares over TLS", timeout=40)
        pool.close_connections()  # close_notify, then the TCP close
        self.assertLine(miner, r"^disconnected; reconnecting\.\.\.$")
        self.assertEventually(lambda: pool.stats.connections >= 2 and pool.stats.tls_ok >= 2,
                              "a new verified TLS session", timeout=20)
        mark = pool.stats.verified
        self.assertEventually(lambda: pool.stats.verified > mark, "shares on the new session", timeout=40)
        miner.send("STOP")
        self.assertStops(miner)
        self.assertTrue(all(s.verdict == "accepted" for s in pool.shares()))

    def test_descriptors_do_not_leak_across_reconnects(self):
        pool = self.pool(job_interval=None, close_after_seconds=0.5)
        miner = self.mine(pool, threads=1)
        self.assertEventually(lambda: pool.stats.connections >= 2, "a reconnect", timeout=20)
        first = fd_count(miner.pid)
        self.assertEventually(lambda: pool.stats.connections >= 6, "more reconnects", timeout=40)
        self.assertLessEqual(fd_count(miner.pid), first)
        miner.send("STOP")
        self.assertStops(miner)


if __name__ == "__main__":
    unittest.main()
