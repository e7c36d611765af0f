#!/usr/bin/env python3
"""VornNode: a test node for solo mining, speaking the JSON-RPC a miner uses
(getblockchaininfo, getblocktemplate with long polling, submitblock) over
HTTP/1.1 with keep-alive and basic authentication (a user and password, or a
cookie file it writes as a node does).

It serves templates with real-looking transactions (legacy and segwit, with
witness data, one spending another), and checks every submitted block
completely (nodechain.check_block): serialisation with witness, proof of
work against the target, merkle root, witness commitment and reserved
value, BIP34 height, coinbase value, payout script equal to the address's.
A valid block becomes the new tip and answers every waiting long poll.

Loopback only.  Standard library only.

    from vornnode import Node
    with Node(address=ADDR) as node:
        start_miner("--url", node.url, "--rpc-cookie", node.cookie_file, ...)
        assert node.wait_for(lambda: node.accepted() >= 1, timeout=20)

Faults are set on node.faults (see Faults) while it runs.
"""
from __future__ import annotations

import base64
import dataclasses
import http.server
import json
import os
import random
import secrets
import socket
import socketserver
import ssl
import struct
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import nodechain  # noqa: E402

SUBSIDY = 50 * 100_000_000
# The longest a long poll is held before it is answered with the same template.
LONGPOLL_HOLD_S = 60.0


@dataclasses.dataclass
class Faults:
    """What the node does wrong; each may be changed while it runs."""
    not_ready: list = dataclasses.field(default_factory=list)  # RPC error codes for the next calls (-28, -10, -9)
    bad_template: str = ""      # one of BAD_TEMPLATES: the next templates carry it
    malformed: bool = False     # replies that are not JSON
    silent: bool = False        # read requests, never answer
    refuse_segwitless: bool = True  # -8 for a call without the segwit rule (as nodes do)
    close_delimited: bool = False   # replies without a length, each ending with the connection's close
    rules_unlisted: bool = False    # templates without "rules" or a default witness commitment


BAD_TEMPLATES = ("odd-hex", "target-above-limit", "height-mismatch", "bad-txid", "no-bits")


@dataclasses.dataclass
class Submitted:
    hash: str          # display order
    height: int
    verdict: str       # "accepted" or the reason
    script_sig: bytes
    time: float


class Node:
    def __init__(self, *, address: str, chain: str = "regtest", bits: int = 0x1F00FFFF, height: int = 100,
                 transactions: int = 6, user: str | None = None, password: str | None = None, seed: int = 7,
                 tls=None):
        """tls: a certificate and key (tests/pool/certs.py's CertPair) to
        serve https:// with."""
        self.address = address
        self.tls = tls
        self.chain = chain
        self.bits = bits
        self.payout = nodechain.payout_script(address)
        self.rng = random.Random(seed)
        self.user, self.password = user, password
        self.cookie_dir = tempfile.mkdtemp(prefix="vornnode-")
        self.cookie_file = os.path.join(self.cookie_dir, ".cookie")
        self.faults = Faults()
        self.ntx = transactions
        self._lock = threading.Condition()
        self._tip_height = height - 1
        self._tip = self.rng.randbytes(32)
        self._tip_changed = time.monotonic()
        self._txs = self._make_transactions()
        self._submitted: list[Submitted] = []
        self._problems: list[str] = []
        self._calls: list[str] = []
        self._longpolls_waiting = 0
        self._template_serial = 0
        self.rotate_cookie()
        node = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_POST(self):
                node._serve(self)

        class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
            daemon_threads = True
            allow_reuse_address = True

            def handle_error(self, request, client_address):
                # A miner that hung up on a held long poll, or on a reply.
                if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError, ssl.SSLError)):
                    super().handle_error(request, client_address)

        self._server_class, self._handler = Server, Handler
        self._server = None
        self.port = None

    # --- life ---

    def start(self, port: int = 0):
        self._server = self._server_class(("127.0.0.1", port), self._handler)
        self.port = self._server.server_address[1]
        if self.tls:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(self.tls.cert, self.tls.key)
            self._server.socket = context.wrap_socket(self._server.socket, server_side=True)
        threading.Thread(target=self._server.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True).start()
        return self

    def stop(self):
        if self._server:
            self._server.shutdown()
            self._server.server_close()
            self._server = None
        with self._lock:
            self._lock.notify_all()

    def restart(self, new_cookie: bool = True, down_s: float = 0.5):
        """Goes away and comes back on the same port, with a new cookie."""
        port = self.port
        self.stop()
        if new_cookie:
            self.rotate_cookie()
        time.sleep(down_s)
        self.start(port)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    @property
    def url(self):
        return f"{'https' if self.tls else 'http'}://127.0.0.1:{self.port}"

    def rotate_cookie(self):
        self.cookie = "__cookie__:" + secrets.token_hex(32)
        with open(self.cookie_file, "w") as f:
            f.write(self.cookie)

    # --- what tests read ---

    def submitted(self):
        with self._lock:
            return list(self._submitted)

    def accepted(self):
        return sum(1 for s in self.submitted() if s.verdict == "accepted")

    def problems(self):
        """Blocks that failed a check, and protocol faults of the client."""
        with self._lock:
            return list(self._problems)

    def calls(self):
        with self._lock:
            return list(self._calls)

    def height(self):
        with self._lock:
            return self._tip_height

    def longpolls_waiting(self):
        with self._lock:
            return self._longpolls_waiting

    def wait_for(self, predicate, timeout=20.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if predicate():
                return True
            time.sleep(0.05)
        return predicate()

    def new_block(self):
        """A block from elsewhere: the tip moves on, waiting long polls answer."""
        with self._lock:
            self._advance(self.rng.randbytes(32))

    # --- chain ---

    def _make_transactions(self):
        txs = []
        for i in range(self.ntx):
            segwit = i % 2 == 1
            spend = bytes.fromhex(txs[-1]["txid"])[::-1] if i == self.ntx - 1 and txs else None
            raw = nodechain.make_transaction(self.rng, segwit, spend)
            txid, wtxid, _ = nodechain.tx_ids(raw)
            txs.append({"raw": raw, "txid": txid[::-1].hex(), "hash": wtxid[::-1].hex(),
                        "fee": self.rng.randrange(1000, 50000), "weight": len(raw) * 4,
                        "depends": [len(txs)] if spend else []})
        return txs

    def _advance(self, new_tip: bytes):
        self._tip = new_tip
        self._tip_height += 1
        self._tip_changed = time.monotonic()
        self._txs = self._make_transactions()
        self._lock.notify_all()

    def _longpollid(self):
        return self._tip[::-1].hex() + str(self._tip_height)

    def _template(self):
        target = nodechain.target_of_bits(self.bits)
        fees = sum(t["fee"] for t in self._txs)
        t = {
            "capabilities": ["proposal"],
            "version": 0x20000000,
            "rules": ["csv", "!segwit", "taproot"],
            "vbavailable": {},
            "vbrequired": 0,
            "previousblockhash": self._tip[::-1].hex(),
            "transactions": [{"data": x["raw"].hex(), "txid": x["txid"], "hash": x["hash"],
                              "depends": x["depends"], "fee": x["fee"], "sigops": 4, "weight": x["weight"]}
                             for x in self._txs],
            "coinbaseaux": {},
            "coinbasevalue": SUBSIDY + fees,
            "longpollid": self._longpollid(),
            "target": f"{target:064x}",
            "mintime": 1_700_000_000,
            "mutable": ["time", "transactions", "prevblock"],
            "noncerange": "00000000ffffffff",
            "sigoplimit": 80000,
            "sizelimit": 4000000,
            "weightlimit": 4000000,
            "curtime": int(time.time()),
            "bits": f"{self.bits:08x}",
            "height": self._tip_height + 1,
            "default_witness_commitment": "6a24aa21a9ed" + "00" * 32,
        }
        if self.faults.rules_unlisted:
            # As some nodes answer: segwit in force, said only by the transactions' witness data.
            del t["rules"], t["default_witness_commitment"]
        bad = self.faults.bad_template
        if bad == "odd-hex" and t["transactions"]:
            t["transactions"][0]["data"] += "0"
        elif bad == "target-above-limit":
            t["target"] = "ff" * 32
            t["bits"] = "2100ffff"
        elif bad == "height-mismatch":
            t["height"] += 5
        elif bad == "bad-txid" and t["transactions"]:
            t["transactions"][0]["txid"] = "00" * 32
        elif bad == "no-bits":
            del t["bits"]
        return t

    # --- HTTP ---

    def _authorised(self, header: str | None) -> bool:
        if not header or not header.startswith("Basic "):
            return False
        try:
            given = base64.b64decode(header[6:], validate=True).decode()
        except Exception:
            return False
        if self.user is not None:
            return given == f"{self.user}:{self.password}"
        return given == self.cookie

    def _reply(self, h, status: int, body: bytes):
        h.send_response(status)
        h.send_header("Content-Type", "application/json")
        if self.faults.close_delimited:
            # As some nodes answer: "Connection: close" and the body up to it.
            h.send_header("Connection", "close")
            h.close_connection = True
        else:
            h.send_header("Content-Length", str(len(body)))
        h.end_headers()
        h.wfile.write(body)

    def _serve(self, h):
        length = int(h.headers.get("Content-Length", "0"))
        body = h.rfile.read(length)
        if not self._authorised(h.headers.get("Authorization")):
            with self._lock:
                self._calls.append("401")
            self._reply(h, 401, b"")
            return
        if self.faults.silent:
            time.sleep(30)
            h.close_connection = True
            return
        try:
            request = json.loads(body)
        except ValueError:
            with self._lock:
                self._problems.append("a request that is not JSON")
            self._reply(h, 500, b'{"result":null,"error":{"code":-32700,"message":"Parse error"},"id":null}')
            return
        method, params, rid = request.get("method"), request.get("params", []), request.get("id")
        with self._lock:
            self._calls.append(method)
        if self.faults.malformed:
            self._reply(h, 200, b'{"result": {"version": ')
            return
        result, error = None, None
        if self.faults.not_ready and method != "submitblock":
            code = self.faults.not_ready.pop(0)
            error = {"code": code, "message": {-28: "Loading block index...", -10: "Node is in initial sync "
                     "and waiting for blocks...", -9: "Node is not connected!"}.get(code, "not ready")}
        elif method == "getblockchaininfo":
            with self._lock:
                result = {"chain": self.chain, "blocks": self._tip_height, "headers": self._tip_height,
                          "bestblockhash": self._tip[::-1].hex(), "initialblockdownload": False}
        elif method == "getblocktemplate":
            result, error = self._getblocktemplate(params)
        elif method == "submitblock":
            result, error = self._submitblock(params)
        else:
            error = {"code": -32601, "message": "Method not found"}
        text = json.dumps({"result": result, "error": error, "id": rid}).encode()
        self._reply(h, 500 if error else 200, text)

    def _getblocktemplate(self, params):
        request = params[0] if params and isinstance(params[0], dict) else {}
        if self.faults.refuse_segwitless and "segwit" not in request.get("rules", []):
            return None, {"code": -8, "message": "getblocktemplate must be called with the segwit rule set "
                                                 "(call with {\"rules\": [\"segwit\"]})"}
        lpid = request.get("longpollid")
        with self._lock:
            if lpid is not None:
                self._longpolls_waiting += 1
                deadline = time.monotonic() + LONGPOLL_HOLD_S
                while lpid == self._longpollid() and self._server is not None and time.monotonic() < deadline:
                    self._lock.wait(0.1)
                self._longpolls_waiting -= 1
            return self._template(), None

    def _submitblock(self, params):
        if not params or not isinstance(params[0], str):
            return None, {"code": -1, "message": "submitblock \"hexdata\""}
        try:
            raw = bytes.fromhex(params[0])
        except ValueError:
            return None, {"code": -22, "message": "Block decode failed"}
        with self._lock:
            digest_hex = nodechain.dsha(raw[:80])[::-1].hex()
            if any(s.hash == digest_hex for s in self._submitted):
                self._problems.append(f"block {digest_hex} submitted twice")
                self._submitted.append(Submitted(digest_hex, self._tip_height + 1, "duplicate", b"", time.time()))
                return "duplicate", None
            height = self._tip_height + 1
            try:
                digest, script_sig, _ = nodechain.check_block(
                    raw, prev=self._tip, bits=self.bits, height=height,
                    coinbase_value=SUBSIDY + sum(t["fee"] for t in self._txs), txs=self._txs, payout=self.payout)
            except nodechain.BlockRefused as refused:
                reason = str(refused)
                # A block on a tip that has moved on is the race every
                # miner can lose; anything else is a fault of the block.
                if reason != "inconclusive-not-best-prevblk":
                    self._problems.append(f"block {digest_hex}: {reason}")
                self._submitted.append(Submitted(digest_hex, height, reason, b"", time.time()))
                return reason, None
            self._submitted.append(Submitted(digest_hex, height, "accepted", script_sig, time.time()))
            self._advance(digest)
            return None, None


def main():
    import argparse
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--address", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--chain", default="regtest")
    parser.add_argument("--bits", type=lambda s: int(s, 16), default=0x1F00FFFF)
    args = parser.parse_args()
    with Node(address=args.address, chain=args.chain, bits=args.bits) as node:
        print(f"listening on {node.url}, cookie {node.cookie_file}", flush=True)
        try:
            while True:
                time.sleep(1)
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
