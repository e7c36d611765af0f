"""Name lookups that never get an answer. The whole module runs in a private
network namespace whose only nameserver (on 127.0.0.1) reads every query and
answers none, with the resolver told to retry for minutes: STOP still ends
the miner within 2 s, in the session's lookup and in the primary check's,
and a lookup gives up after 10 s with a reason and the next server is used."""
import re
import signal
import time
import unittest

import netns
from e2e import E2ETestCase, WORKER

# Far longer than the miner's own 10 s: the resolver would keep a caller for
# minutes (30 s a try, 5 tries).
RESOLV_CONF = "nameserver 127.0.0.1\noptions timeout:30 attempts:5\n"
SILENT_HOST = "silent.vorn.test"

_nameserver = None


def setUpModule():
    global _nameserver
    reason = netns.enter(RESOLV_CONF)
    if reason:
        raise unittest.SkipTest(reason)
    _nameserver = netns.SilentNameserver()


def tearDownModule():
    if _nameserver:
        _nameserver.stop()


class SilentNameserver(E2ETestCase):
    def wait_for_query(self, before):
        """Waits until the nameserver got a query after `before` queries; skips
        when lookups do not reach it here."""
        deadline = time.monotonic() + 10
        while _nameserver.queries <= before and time.monotonic() < deadline:
            time.sleep(0.05)
        if _nameserver.queries <= before:
            self.skipTest("host lookups here do not go to the nameserver of /etc/resolv.conf")

    def test_stop_ends_the_miner_while_its_lookup_hangs(self):
        for how in ("STOP", signal.SIGTERM):
            with self.subTest(how=how):
                before = _nameserver.queries
                miner = self.miner("--url", f"{SILENT_HOST}:3333", "--worker", WORKER, "--threads", "1")
                self.wait_for_query(before)
                time.sleep(0.5)  # well inside the lookup
                self.assertStopsFast(miner, how)

    def test_lookup_gives_up_after_ten_seconds_and_the_secondary_is_used(self):
        pool = self.pool(job_interval=None)
        before = _nameserver.queries
        start = time.monotonic()
        miner = self.miner("--url", f"{SILENT_HOST}:3333", "--url2", f"127.0.0.1:{pool.port}", "--worker", WORKER,
                           "--threads", "1", "--primary-check", "1")
        self.wait_for_query(before)
        self.assertLine(miner, r"^\[pool\] %s:3333: cannot resolve the name \(no answer within 10 s\)$"
                        % re.escape(SILENT_HOST), timeout=20)
        self.assertGreater(time.monotonic() - start, 9.0, "the lookup had its 10 s")
        self.assertLine(miner, r"^connected to 127\.0\.0\.1:%d, worker=" % pool.port, timeout=10)
        self.assertEventually(lambda: pool.stats.verified >= 1, "a share on the secondary", timeout=40)
        # The primary check runs every second now, and its lookup hangs too
        # (it waits on the one still running); STOP leaves it behind.
        time.sleep(1.5)
        self.assertStopsFast(miner)
        self.assertSharesClean(pool)


if __name__ == "__main__":
    unittest.main()
