"""The test node's own checks: a block built here by hand passes, and each
fault a miner can make is refused with the node's reason."""
import json
import pathlib
import struct
import sys
import unittest
import urllib.request
import base64

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

import nodechain  # noqa: E402
from vornnode import SUBSIDY, Node  # noqa: E402

ADDRESS = nodechain.encode_address("tvrc", 0, bytes(range(20)))
EASY = 0x207FFFFF


def coinbase(height, value, script, *, witness=True, commitment=None, height_push=None):
    sig = (height_push if height_push is not None else nodechain.script_number_push(height)) + b"\x08" + bytes(8)
    outputs = [(value, script)]
    if commitment is not None:
        outputs.append((0, nodechain.COMMITMENT_HEADER + commitment))
    body = (nodechain.varint(1) + bytes(32) + b"\xff\xff\xff\xff" + nodechain.varint(len(sig)) + sig
            + b"\xff\xff\xff\xff" + nodechain.varint(len(outputs))
            + b"".join(struct.pack("<Q", v) + nodechain.varint(len(s)) + s for v, s in outputs))
    version, lock = struct.pack("<I", 1), bytes(4)
    if not witness:
        return version + body + lock
    return version + b"\x00\x01" + body + b"\x01\x20" + bytes(32) + lock


class BlockChecks(unittest.TestCase):
    def setUp(self):
        self.node = Node(address=ADDRESS, bits=EASY, transactions=4)
        self.tmpl = self.node._template()
        self.txs = self.node._txs

    def block(self, **faults):
        t = self.tmpl
        value = faults.get("value", t["coinbasevalue"])
        script = faults.get("script", self.node.payout)
        wroot = nodechain.merkle_root([bytes(32)] + [nodechain.tx_ids(x["raw"])[1] for x in self.txs])
        commitment = faults.get("commitment", nodechain.dsha(wroot + bytes(32)))
        cb = coinbase(t["height"], value, script, witness=faults.get("witness", True), commitment=commitment,
                      height_push=faults.get("height_push"))
        txs = faults.get("txs", [x["raw"] for x in self.txs])
        root = nodechain.merkle_root([nodechain.tx_ids(cb)[0]] + [nodechain.tx_ids(x)[0] for x in txs])
        if "root" in faults:
            root = faults["root"]
        prev = bytes.fromhex(t["previousblockhash"])[::-1]
        target = faults.get("target", nodechain.target_of_bits(EASY))
        for nonce in range(1 << 20):
            header = struct.pack("<I32s32sIII", t["version"], prev, root, t["curtime"], EASY, nonce)
            meets = int.from_bytes(nodechain.dsha(header), "little") <= target
            if meets != faults.get("high", False):
                break
        return header + nodechain.varint(len(txs) + 1) + cb + b"".join(txs)

    def check(self, raw):
        t = self.tmpl
        return nodechain.check_block(raw, prev=self.node._tip, bits=EASY, height=t["height"],
                                     coinbase_value=t["coinbasevalue"], txs=self.txs, payout=self.node.payout)

    def test_a_complete_block_passes(self):
        self.check(self.block())

    def test_each_fault_is_refused_with_its_reason(self):
        other = nodechain.payout_script(nodechain.encode_address("tvrc", 1, bytes(32)))
        cases = [
            ("high-hash", {"high": True}),
            ("bad-txnmrklroot", {"root": bytes(32)}),
            ("bad-cb-height", {"height_push": b"\x01\x01"}),
            ("bad-cb-amount", {"value": self.tmpl["coinbasevalue"] + 1}),
            ("the coinbase does not pay coinbasevalue to the address's script", {"script": other}),
            ("the coinbase does not pay coinbasevalue to the address's script",
             {"value": self.tmpl["coinbasevalue"] - 1}),
            ("bad-witness-merkle-match", {"commitment": bytes(32)}),
            ("bad-witness-nonce-size", {"witness": False}),
            ("transactions differ from the template's", {"txs": [x["raw"] for x in self.txs[:-1]]}),
        ]
        for reason, faults in cases:
            with self.subTest(reason=reason, faults=sorted(faults)):
                with self.assertRaises(nodechain.BlockRefused) as refused:
                    self.check(self.block(**faults))
                self.assertEqual(str(refused.exception), reason)
        with self.assertRaises(nodechain.BlockRefused) as refused:
            self.check(self.block()[:-1])
        self.assertEqual(str(refused.exception), "block decode failed")

    def test_small_heights_are_opcodes(self):
        self.assertEqual(nodechain.script_number_push(1), b"\x51")
        self.assertEqual(nodechain.script_number_push(16), b"\x60")
        self.assertEqual(nodechain.script_number_push(17), b"\x01\x11")
        self.assertEqual(nodechain.script_number_push(128), b"\x02\x80\x00")


class Rpc(unittest.TestCase):
    def call(self, node, method, params, auth):
        body = json.dumps({"jsonrpc": "1.0", "id": 1, "method": method, "params": params}).encode()
        request = urllib.request.Request(node.url, data=body, headers={
            "Authorization": "Basic " + base64.b64encode(auth.encode()).decode()})
        try:
            with urllib.request.urlopen(request, timeout=10) as reply:
                return reply.status, json.loads(reply.read())
        except urllib.error.HTTPError as e:
            text = e.read()
            return e.code, json.loads(text) if text else None

    def test_cookie_segwit_rule_and_a_submitted_block(self):
        with Node(address=ADDRESS, bits=EASY) as node:
            self.assertEqual(self.call(node, "getblockchaininfo", [], "__cookie__:wrong")[0], 401)
            status, reply = self.call(node, "getblocktemplate", [{}], node.cookie)
            self.assertEqual((status, reply["error"]["code"]), (500, -8))
            status, reply = self.call(node, "getblocktemplate", [{"rules": ["segwit"]}], node.cookie)
            self.assertEqual(status, 200)
            t = reply["result"]
            self.assertEqual(t["height"], 100)
            self.assertEqual(t["coinbasevalue"], SUBSIDY + sum(x["fee"] for x in t["transactions"]))
            self.assertTrue(any(x["txid"] != x["hash"] for x in t["transactions"]), "a segwit transaction")
            checks = BlockChecks()
            checks.node, checks.tmpl, checks.txs = node, t, node._txs
            raw = checks.block()
            self.assertEqual(self.call(node, "submitblock", [raw.hex()], node.cookie)[1]["result"], None)
            self.assertEqual(node.height(), 100)
            self.assertEqual(self.call(node, "submitblock", [raw.hex()], node.cookie)[1]["result"], "duplicate")


if __name__ == "__main__":
    unittest.main()
