"""Failover between the two servers and reconnects."""
import re
import time
import unittest

from e2e import E2ETestCase, WORKER, unused_port


def connected_to(port):
    return r"^connected to 127\.0\.0\.1:%d, worker=%s$" % (port, re.escape(WORKER))


class Failover(E2ETestCase):
    def test_refusing_primary_gives_a_session_on_the_secondary_and_is_tried_first_again(self):
        primary_port = unused_port()  # nothing listens: the connect is refused
        secondary = self.pool(job_interval=None)
        miner = self.miner("--url", f"127.0.0.1:{primary_port}", "--url2", f"127.0.0.1:{secondary.port}",
                           "--worker", WORKER, "--threads", "1")
        self.assertLine(miner, connected_to(secondary.port))
        self.assertEventually(lambda: secondary.stats.verified >= 1, "a share on the secondary", timeout=40)
        # The primary comes up; after the drop the miner goes back to it first.
        primary = self.pool(port=primary_port, job_interval=None)
        secondary.close_connections()
        self.assertLine(miner, r"^disconnected; reconnecting\.\.\.$")
        self.assertLine(miner, connected_to(primary_port), start=miner.index_of(r"^disconnected") + 1)
        self.assertEventually(lambda: primary.stats.verified >= 1, "a share on the primary", timeout=40)
        self.assertEqual(secondary.stats.connections, 1)
        miner.send("STOP")
        self.assertStops(miner)

    def test_failed_handshake_waits_and_retries_the_primary_only(self):
        primary = self.pool(authorize_result=False, job_interval=None)
        secondary = self.pool(job_interval=None)
        miner = self.miner("--url", f"127.0.0.1:{primary.port}", "--url2", f"127.0.0.1:{secondary.port}",
                           "--worker", WORKER)
        self.assertLine(miner, r"^authorize rejected: ")
        first = time.monotonic()
        self.assertEventually(lambda: primary.stats.connections >= 2, "a second try of the primary", timeout=15)
        waited = time.monotonic() - first
        self.assertGreater(waited, 3.5, "the retry comes after the 5 s wait")
        self.assertEqual(secondary.stats.connections, 0, "the secondary is not tried after a handshake failure")
        miner.send("STOP")
        self.assertStops(miner)

    def test_pool_closing_gives_a_new_session(self):
        pool = self.pool(job_interval=None)
        miner = self.mine(pool)
        self.assertLine(miner, connected_to(pool.port))
        pool.close_connections()
        self.assertLine(miner, r"^disconnected; reconnecting\.\.\.$")
        self.assertLine(miner, connected_to(pool.port), start=miner.index_of(r"^disconnected") + 1)
        self.assertEventually(lambda: pool.stats.connections == 2 and pool.stats.verified >= 1,
                              "shares on the new session", timeout=40)
        miner.send("STOP")
        self.assertStops(miner)

    def test_no_endpoint_connecting_retries_every_five_seconds(self):
        miner = self.miner("--url", f"127.0.0.1:{unused_port()}", "--worker", WORKER)
        line = r"^connect failed on all configured endpoints; retrying in 5s$"
        self.assertLine(miner, line, timeout=10)
        first = time.monotonic()
        self.assertLine(miner, line, timeout=10, start=miner.index_of(line) + 1)
        self.assertGreater(time.monotonic() - first, 3.5)
        miner.send("STOP")
        self.assertStops(miner, timeout=3)


if __name__ == "__main__":
    unittest.main()
