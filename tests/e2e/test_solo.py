"""Solo mining: the real miner against the test node (tests/node), which
checks every block it is sent."""
import pathlib
import re
import sys
import time
import unittest

from e2e import WINDOWS, E2ETestCase, unused_port, windows_path

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "node"))

import certs  # noqa: E402  (tests/pool is on the path once e2e is imported)
import nodechain  # noqa: E402
from vornnode import BAD_TEMPLATES, Node  # noqa: E402

# Every hash meets this target with odds of 1 in 65536: blocks within
# moments, on any build.
EASY = 0x1F00FFFF
# Difficulty 1: no block is found within a test.
HARD = 0x1D00FFFF


def cookie_argument(node):
    """The node's cookie file as the binary under test names it."""
    return windows_path(node.cookie_file) if WINDOWS else node.cookie_file


def address(hrp, version, size, fill=1):
    return nodechain.encode_address(hrp, version, bytes((fill + i) % 256 for i in range(size)))


P2WPKH = address("tvrc", 0, 20)
P2WSH = address("tvrc", 0, 32, fill=7)
P2TR = address("tvrc", 1, 32, fill=9)
REGTEST_P2WPKH = address("bcrt", 0, 20, fill=3)


class SoloMining(E2ETestCase):
    def node(self, **kwargs):
        n = Node(**kwargs).start()
        self.addCleanup(n.stop)
        return n

    def solo(self, node, *extra, worker=None, threads=2):
        worker = worker or node.address + ".rig1"
        return self.miner("--url", node.url, "--rpc-cookie", cookie_argument(node), "--worker", worker,
                          "--threads", str(threads), *extra)

    def assertBlocksClean(self, node):
        self.assertEqual(node.problems(), [])
        hashes = [s.hash for s in node.submitted()]
        self.assertEqual(len(hashes), len(set(hashes)), "a block was submitted twice")

    def test_every_address_type_gets_an_accepted_block_paying_its_script(self):
        for addr in (P2WPKH, P2WSH, P2TR, REGTEST_P2WPKH):
            with self.subTest(address=addr):
                node = self.node(address=addr, bits=EASY)
                miner = self.solo(node, "--coinbase-text", "home solo")
                self.assertLine(miner, r"^\[node\] 127\.0\.0\.1:%d: template height=100 transactions=6 " % node.port)
                self.assertEventually(lambda: node.accepted() >= 1, "an accepted block", timeout=30)
                self.assertLine(miner, r"^\[node\] 127\.0\.0\.1:%d: block accepted at height 100: [0-9a-f]{64}$"
                                % node.port)
                miner.send("STOP")
                self.assertStops(miner)
                self.assertBlocksClean(node)
                first = next(s for s in node.submitted() if s.verdict == "accepted")
                self.assertIn(b"rig1 home solo", first.script_sig)
                self.assertEqual(miner.count(r"coinbase text is cut"), 0)
                if addr.startswith("bcrt"):
                    self.assertEqual(miner.count(r"^warning: the wallet address in the worker name is a Bitcoin "
                                                 r"regtest address"), 1)

    def test_a_long_coinbase_text_is_cut_to_the_script_limit(self):
        node = self.node(address=P2WPKH, bits=EASY)
        miner = self.solo(node, "--coinbase-text", "x" * 150)
        self.assertLine(miner, r"^\[node\] 127\.0\.0\.1:%d: the coinbase text is cut to its first 75 bytes \(of "
                        r"155\): the coinbase script holds 100$" % node.port)
        self.assertEventually(lambda: node.accepted() >= 1, "an accepted block", timeout=30)
        miner.send("STOP")
        self.assertStops(miner)
        self.assertBlocksClean(node)
        self.assertLessEqual(max(len(s.script_sig) for s in node.submitted() if s.verdict == "accepted"), 100)

    def test_user_and_password_and_refused_credentials(self):
        node = self.node(address=P2WPKH, bits=EASY, user="alice", password="s3cret pw")
        wrong = self.miner("--url", node.url, "--rpc-user", "alice", "--rpc-password", "wrong", "--worker",
                           P2WPKH + ".rig1")
        self.assertLine(wrong, r"^\[node\] 127\.0\.0\.1:%d: refused the credentials \(401 Unauthorized\): check "
                        r"--rpc-user and --rpc-password, or --rpc-cookie$" % node.port)
        wrong.send("STOP")
        self.assertStops(wrong)
        self.assertFalse(any("wrong" in line or "s3cret" in line for line in wrong.lines()), "a password printed")
        right = self.miner("--url", node.url, "--rpc-user", "alice", "--rpc-password", "s3cret pw", "--worker",
                           P2WPKH + ".rig1")
        self.assertEventually(lambda: node.accepted() >= 1, "an accepted block", timeout=30)
        right.send("STOP")
        self.assertStops(right)
        self.assertBlocksClean(node)

    def test_nodes_that_answer_in_other_forms(self):
        # Replies without a length up to the connection's close; templates
        # that list no rules, with segwit transactions all the same.
        for forms in (("close_delimited",), ("rules_unlisted",), ("close_delimited", "rules_unlisted")):
            with self.subTest(forms=forms):
                node = self.node(address=P2WSH, bits=EASY)
                for form in forms:
                    setattr(node.faults, form, True)
                miner = self.solo(node)
                self.assertEventually(lambda: node.accepted() >= 2, "two accepted blocks", timeout=30)
                miner.send("STOP")
                self.assertStops(miner)
                self.assertBlocksClean(node)

    def test_a_new_block_on_the_node_switches_the_work_within_a_second(self):
        node = self.node(address=P2TR, bits=HARD)
        miner = self.solo(node)
        self.assertLine(miner, r"template height=100 ")
        self.assertEventually(lambda: node.longpolls_waiting() >= 1, "a long poll held", timeout=10)
        start = len(miner.lines())
        node.new_block()
        self.assertIsNotNone(miner.wait_line(r"^\[node\] 127\.0\.0\.1:%d: new block, now at height 101; work "
                                             r"switched$" % node.port, timeout=1.0, start=start),
                             "\n".join(miner.lines()[-10:]))
        miner.send("STOP")
        self.assertStops(miner)

    def test_nothing_is_built_on_the_old_tip_once_the_work_switched(self):
        node = self.node(address=P2WSH, bits=EASY)
        miner = self.solo(node)
        self.assertEventually(lambda: node.accepted() >= 2, "blocks", timeout=30)
        switches = []
        for _ in range(3):
            node.new_block()
            switches.append(time.time())
            time.sleep(1.5)
        self.assertEventually(lambda: node.accepted() >= 4, "more blocks", timeout=30)
        miner.send("STOP")
        self.assertStops(miner)
        self.assertBlocksClean(node)
        late = [s for s in node.submitted() if s.verdict == "inconclusive-not-best-prevblk"
                and any(0 < s.time - t for t in switches) and min(s.time - t for t in switches if s.time > t) > 1.0]
        self.assertEqual(late, [], "blocks on an old tip more than a second after a switch")

    def test_the_node_restarting_with_a_new_cookie(self):
        node = self.node(address=P2WPKH, bits=EASY)
        miner = self.solo(node)
        self.assertEventually(lambda: node.accepted() >= 1, "an accepted block", timeout=30)
        before = node.accepted()
        node.restart(new_cookie=True, down_s=1.0)
        self.assertEventually(lambda: node.accepted() > before + 1, "blocks after the restart", timeout=40)
        self.assertNotIn("401", [c for c in node.calls()[-5:]])
        miner.send("STOP")
        self.assertStops(miner)
        self.assertBlocksClean(node)

    def test_failover_from_a_dead_node_to_a_pool_and_back(self):
        node_port = unused_port()
        pool = self.pool(job_interval=None)
        node = Node(address=P2WPKH, bits=EASY)
        self.addCleanup(node.stop)
        miner = self.miner("--url", f"http://127.0.0.1:{node_port}", "--url2", f"127.0.0.1:{pool.port}",
                           "--rpc-cookie", cookie_argument(node), "--worker", P2WPKH + ".rig1", "--threads", "1",
                           "--primary-check", "2")
        self.assertLine(miner, r"^connected to 127\.0\.0\.1:%d, worker=" % pool.port, timeout=30)
        self.assertEventually(lambda: pool.stats.verified >= 1, "a share on the pool", timeout=40)
        node.start(node_port)
        self.assertLine(miner, r"^connected to node 127\.0\.0\.1:%d, solo mining$" % node_port, timeout=30)
        self.assertEventually(lambda: node.accepted() >= 1, "a block on the node", timeout=30)
        miner.send("STOP")
        self.assertStops(miner)
        self.assertSharesClean(pool)
        self.assertBlocksClean(node)


class SoloOverTls(certs.PkiFixture, E2ETestCase):
    def test_https_mines_only_over_a_verified_connection(self):
        node = Node(address=P2WPKH, bits=EASY, tls=self.pki.ip).start()
        self.addCleanup(node.stop)
        miner = self.miner("--url", node.url, "--tls-ca", self.pki.ca_cert, "--rpc-cookie", cookie_argument(node),
                           "--worker", P2WPKH + ".rig1", "--threads", "1")
        self.assertLine(miner, r"^\[start\] primary server: 127\.0\.0\.1:%d \(node JSON-RPC, TLS\)$" % node.port)
        self.assertLine(miner, r"^connected to node 127\.0\.0\.1:%d \(TLS\), solo mining$" % node.port)
        self.assertEventually(lambda: node.accepted() >= 1, "a block over TLS", timeout=30)
        miner.send("STOP")
        self.assertStops(miner)
        self.assertEqual(node.problems(), [])

    def test_an_unverified_node_is_never_used(self):
        node = Node(address=P2WPKH, bits=EASY, tls=self.pki.self_signed).start()
        self.addCleanup(node.stop)
        miner = self.miner("--url", node.url, "--tls-ca", self.pki.ca_cert, "--rpc-cookie", cookie_argument(node),
                           "--worker", P2WPKH + ".rig1", "--threads", "1")
        self.assertLine(miner, r"^connect failed on all configured endpoints; retrying in 5s$", timeout=20)
        miner.send("STOP")
        self.assertStops(miner)
        self.assertEqual(node.calls(), [], "a call over an unverified connection")


class NodeFaults(E2ETestCase):
    def node(self, **kwargs):
        n = Node(**kwargs).start()
        self.addCleanup(n.stop)
        return n

    def solo(self, node, *extra, worker=None):
        return self.miner("--url", node.url, "--rpc-cookie", cookie_argument(node), "--worker",
                          worker or node.address + ".rig1", "--threads", "1", *extra)

    def test_a_node_that_is_not_ready_is_waited_for(self):
        for code, words in ((-28, "is warming up"), (-10, "is in initial block download"),
                            (-9, "is not connected to any peer")):
            with self.subTest(code=code):
                node = self.node(address=P2WPKH, bits=EASY)
                node.faults.not_ready = [code]
                miner = self.solo(node)
                self.assertLine(miner, r"^\[node\] 127\.0\.0\.1:%d: %s \(.+\); waiting for it$" % (node.port, words))
                self.assertEventually(lambda: node.accepted() >= 1, "a block once it is ready", timeout=30)
                self.assertEqual(miner.count(r"^connect failed"), 0)
                miner.send("STOP")
                self.assertStops(miner)

    def test_an_unusable_template_is_said_and_not_mined(self):
        why = {"odd-hex": "transaction 1: data is odd hex",
               "target-above-limit": "the target is above the highest any network allows",
               "height-mismatch": "sent a template for height 105, which does not follow its chain of 99 blocks",
               "bad-txid": "transaction 1: data does not hash to its txid",
               "no-bits": "bits is not 8 hex digits"}
        for fault in BAD_TEMPLATES:
            with self.subTest(fault=fault):
                node = self.node(address=P2WPKH, bits=EASY)
                node.faults.bad_template = fault
                miner = self.solo(node)
                self.assertLine(miner, r"^\[node\] 127\.0\.0\.1:%d: .*%s$" % (node.port, re.escape(why[fault])))
                if fault == BAD_TEMPLATES[0]:  # retried after the handshake's wait, and said again
                    self.assertLine(miner, r"^\[node\] 127\.0\.0\.1:%d: .*%s$" % (node.port, re.escape(why[fault])),
                                    start=miner.index_of(re.escape(why[fault])) + 1, timeout=15)
                miner.send("STOP")
                self.assertStops(miner)
                self.assertEqual(node.submitted(), [])

    def test_malformed_and_silent_nodes_get_a_line_and_a_bounded_wait(self):
        node = self.node(address=P2WPKH, bits=EASY)
        node.faults.malformed = True
        miner = self.solo(node)
        self.assertLine(miner, r"^\[node\] 127\.0\.0\.1:%d: getblockchaininfo: HTTP 200 without a JSON-RPC reply$"
                        % node.port)
        miner.send("STOP")
        self.assertStops(miner)
        node.faults.malformed = False
        node.faults.silent = True
        miner = self.solo(node, "--handshake-timeout", "2")
        self.assertLine(miner, r"^\[node\] 127\.0\.0\.1:%d: no answer to getblockchaininfo$" % node.port,
                        timeout=10)
        self.assertStopsFast(miner)

    def test_an_address_of_another_chain_is_refused_before_any_hashing(self):
        main_address = address("vrc", 0, 20)
        node = self.node(address=main_address, bits=EASY)
        miner = self.solo(node)
        self.assertLine(miner, r"^\[node\] 127\.0\.0\.1:%d: the payout address's prefix 'vrc' does not belong to the "
                        r"chain 'regtest' that the node 127\.0\.0\.1:%d runs " % (node.port, node.port))
        self.assertEqual(node.calls().count("getblocktemplate"), 0)
        miner.send("STOP")
        self.assertStops(miner)


if __name__ == "__main__":
    unittest.main()
