"""Self-tests of the test pool, driven by a tiny client instead of the miner.

Run: cd tests/pool && python3 -m unittest -v test_pool_selftest
Every network operation has a timeout and every pool is stopped by its
context manager, so a broken pool fails a test instead of hanging it.
"""
from __future__ import annotations

import hashlib
import json
import math
import os
import shutil
import signal
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import certs  # noqa: E402
import poolshares  # noqa: E402
import poolwork  # noqa: E402
from minerview import CLIENT_VERSION_MASK, Extranonce, MinerView, parse_line  # noqa: E402
from poolclient import (CONFIGURE, EXTRANONCE_SUBSCRIBE, SUBSCRIBE, StratumClient,  # noqa: E402
                        find_nonce, submit_line, suggest_line)
from vornpool import (ACCEPTED, DUPLICATE, LOW_DIFFICULTY, MALFORMED, MALFORMED_LINES,  # noqa: E402
                      OMIT, REASONS, STALE, UNAUTHORIZED, Close, Pool, Trickle, json_line,
                      oversized_line, unused_port)

EASY = 1e-7          # a share every few hundred hashes: found in milliseconds
WORKER = "wallet.worker"

# Bitcoin's genesis block: a public header with a known hash, used as a
# known answer for the whole assembly (coinbase, merkle root, byte orders).
GENESIS_COINBASE = bytes.fromhex(
    "01000000010000000000000000000000000000000000000000000000000000000000000000ffffffff4d04"
    "ffff001d0104455468652054696d65732030332f4a616e2f32303039204368616e63656c6c6f72206f6e"
    "206272696e6b206f66207365636f6e64206261696c6f757420666f722062616e6b73ffffffff0100f205"
    "2a01000000434104678afdb0fe5548271967f1a67130b7105cd6a828e03909a67962e0ea1f61deb649f6"
    "bc3f4cef38c4f35504e51ec112de5c384df7ba0b8d578a4c702b6bf11d5fac00000000")
GENESIS_HASH = "000000000019d6689c085ae165831e934ff763ae46a2a6c172b3f1b60a8ce26f"
GENESIS_NONCE = 2083236893


def notify_params(prevhash="00" * 32, coinb1="0100", coinb2="ff00", branches=(),
                  version="20000000", nbits="1d00ffff", ntime="65a1b2c3"):
    return ["j1", prevhash, coinb1, coinb2, list(branches), version, nbits, ntime, True]


class PowArithmetic(unittest.TestCase):
    """The pool's header and target code against independent facts."""

    def test_difficulty_targets(self):
        diff1 = 0xFFFF << 208
        cases = [  # (difficulty, expected target as 64 hex digits, most significant first)
            (1.0, "00000000ffff" + "0" * 52),
            (0.0001, "0000270fd8f0" + "0" * 52),
            (1e-6, "000f4230bdc0" + "0" * 52),
            (1e6, "00000000000010c6e6d9be4cd7" + "0" * 38),
            (0.0, "%064x" % diff1), (-1.0, "%064x" % diff1), (math.nan, "%064x" % diff1),
            (-math.inf, "%064x" % diff1),
            (math.inf, "0" * 64), (1e300, "0" * 64), (1e-300, "f" * 64),
        ]
        for difficulty, want in cases:
            with self.subTest(difficulty=difficulty):
                self.assertEqual("%064x" % poolwork.target_from_difficulty(difficulty), want)

    def test_compact_targets(self):
        cases = [(0x207FFFFF, "7fffff" + "0" * 58), (0x1D0FFFFF, "0000000fffff" + "0" * 52),
                 (0x037FFFFF, "0" * 58 + "7fffff"), (0x000FFFFF, "0" * 64),
                 (0x80FFFFFF, "0" * 64), (0x01FFFFFF, "0" * 62 + "7f"),
                 (0x22FFFFFF, "ff" + "0" * 62), (0x047FFFFF, "0" * 56 + "7fffff00")]
        for nbits, want in cases:
            with self.subTest(nbits=hex(nbits)):
                self.assertEqual("%064x" % poolwork.target_from_compact(nbits), want)

    def test_header_layout(self):
        prevhash = bytes(range(32)).hex()
        work = poolwork.decode_notify_params(notify_params(prevhash=prevhash, ntime="65a1b2c3",
                                                           version="20000001", nbits="1d00ffff"))
        header = poolwork.build_header(work, b"\x01\x02\x03\x04", b"\x05\x06", work.ntime,
                                       0x0000ABCD)
        self.assertEqual(len(header), 80)
        self.assertEqual(header[0:4], struct.pack("<I", 0x20000001))
        self.assertEqual(header[4:12].hex(), "0302010007060504")
        self.assertEqual(header[32:36].hex(), "1f1e1d1c")
        coinbase = bytes.fromhex("0100") + b"\x01\x02\x03\x04\x05\x06" + bytes.fromhex("ff00")
        self.assertEqual(header[36:68], poolwork.sha256d(coinbase))
        self.assertEqual(header[68:72].hex(), "c3b2a165")
        self.assertEqual(header[72:80].hex(), "ffff001dcdab0000")

    def test_merkle_branches_fold_running_root_first(self):
        branches = [bytes([i]) * 32 for i in (1, 2)]
        root = poolwork.sha256d(b"cb")
        for branch in branches:
            root = poolwork.sha256d(root + branch)
        self.assertEqual(poolwork.merkle_root(b"cb", branches), root)

    def test_genesis_header_known_answer(self):
        k = 50   # any split of the coinbase around 4 + 4 extranonce bytes
        work = poolwork.decode_notify_params(notify_params(
            coinb1=GENESIS_COINBASE[:k].hex(), coinb2=GENESIS_COINBASE[k + 8:].hex(),
            version="00000001", ntime="495fab29"))
        digest = poolwork.share_digest(work, GENESIS_COINBASE[k:k + 4],
                                       GENESIS_COINBASE[k + 4:k + 8], work.ntime, GENESIS_NONCE)
        self.assertEqual(digest[::-1].hex(), GENESIS_HASH)

    def test_notify_decoding_follows_the_miner(self):
        valid = notify_params()
        cases = [  # (description, params, expected: None or a check on the Work)
            ("valid", valid, lambda w: w.job_id == "j1"),
            ("seven params", valid[:7], None),
            ("numeric job id", [7] + valid[1:], None),
            ("short prevhash", notify_params(prevhash="00" * 31), None),
            ("null branches", valid[:4] + [None] + valid[5:], lambda w: w.branches == ()),
            ("65 branches", notify_params(branches=["00" * 32] * 65), None),
            ("bad branch", notify_params(branches=["zz" * 32]), None),
            ("odd coinb1 digit dropped", notify_params(coinb1="0" * 2049),
             lambda w: len(w.coinb1) == 1024),
            ("coinb1 too long", notify_params(coinb1="0" * 2050), None),
            ("short ntime", notify_params(ntime="abcd"), None),
            ("long ntime", notify_params(ntime="0102030405"), None),
            ("ntime of 8 digits", notify_params(ntime="01020304"),
             lambda w: w.ntime == bytes([1, 2, 3, 4]) and w.ntime_hex == "01020304"),
            ("40-character job id kept whole", ["x" * 40] + valid[1:],
             lambda w: w.job_id == "x" * 40),
            ("version not 8 digits", notify_params(version="2000000"), None),
        ]
        for name, params, check in cases:
            with self.subTest(name):
                work = poolwork.decode_notify_params(params)
                if check is None:
                    self.assertIsNone(work)
                else:
                    self.assertIsNotNone(work)
                    self.assertTrue(check(work), work)

    def test_coinbase_leaves_room_for_the_extranonces(self):
        for en1_size, en2_size in ((4, 1), (4, 4), (0, 8), (16, 16)):
            with self.subTest(en1_size=en1_size, en2_size=en2_size):
                tag = b"/vornpool/"
                coinb1, coinb2 = poolwork.coinbase_parts(840_001, en2_size, tag, bytes(20),
                                                         bytes(32), en1_size=en1_size)
                height_push = bytes.fromhex("0341d10c")   # 840001 little-endian
                self.assertTrue(coinb1.endswith(height_push))
                script_len = coinb1[-len(height_push) - 1]
                self.assertEqual(script_len, len(height_push) + en1_size + en2_size + len(tag))
                self.assertTrue(coinb2.startswith(tag + b"\xff\xff\xff\xff\x02"))
                self.assertIn(b"\x6a\x24\xaa\x21\xa9\xed", coinb2)
                self.assertTrue(coinb2.endswith(bytes(4)))


def subscribe_reply(result) -> bytes:
    return json_line({"id": 1, "result": result, "error": None})


AUTHORIZED = json_line({"id": 2, "result": True, "error": None})


def view_after(*lines, configure=None, start=1.0):
    """A MinerView fed the given lines (bytes, or objects sent as JSON lines);
    with `configure` the client asked for version rolling and that is the
    first reply."""
    view = MinerView(start, 10.0)
    if configure is not None:
        view.client_sent_configure(CLIENT_VERSION_MASK)
        lines = (configure,) + lines
    for line in lines:
        view.observe(line if isinstance(line, bytes) else json_line(line))
    return view


def running_view(*lines, start=1.0):
    """A view past a normal handshake (extranonce1 00000000, size 4)."""
    return view_after(subscribe_reply([[], "00000000", 4]), AUTHORIZED, *lines, start=start)


def notify_line(params):
    return {"id": None, "method": "mining.notify", "params": params}


class ClientModel(unittest.TestCase):
    """MinerView reads the lines it is sent with the client's rules."""

    def test_extranonce1_lengths_in_the_subscribe_reply(self):
        for digits in range(0, 35):
            en1 = ("0123456789abcdef" * 3)[:digits]
            with self.subTest(digits=digits):
                view = view_after(subscribe_reply([[], en1, 4]), AUTHORIZED)
                ok = digits % 2 == 0 and digits <= 32
                self.assertEqual(view.handshake_ok, ok)
                if ok:
                    self.assertEqual(view.extranonce, Extranonce(bytes.fromhex(en1), 4))
        for bad in ("0g", "zz00", 12345678, None, ["00"]):
            with self.subTest(en1=bad):
                self.assertFalse(view_after(subscribe_reply([[], bad, 4]), AUTHORIZED).handshake_ok)

    def test_extranonce2_sizes_in_the_subscribe_reply(self):
        cases = [(size, size if 1 <= size <= 16 else None) for size in range(0, 18)]
        cases += [(4.9, 4), (16.9, 16), (0.9, None), (-1, None), (-4.5, None), (True, 1),
                  (False, None), ("4", None), (None, None), ([4], None), ({"n": 4}, None),
                  (OMIT, 4)]
        for value, used in cases:
            with self.subTest(size=value):
                result = [[], "00000000"] + ([] if value is OMIT else [value])
                view = view_after(subscribe_reply(result), AUTHORIZED)
                self.assertEqual(view.handshake_ok, used is not None)
                self.assertEqual(view.extranonce.en2_size if view.extranonce else None, used)
        huge = b'{"id":1,"result":[[],"00000000",1e400],"error":null}\n'
        self.assertFalse(view_after(huge, AUTHORIZED).handshake_ok)

    def test_set_extranonce_follows_the_same_rules_or_is_ignored_whole(self):
        cases = [  # (params, (extranonce1 hex, size) afterwards; None: unchanged)
            (["cafebabe"], ("cafebabe", 4)),
            (["", 2], ("", 2)),
            (["ab" * 16, 16], ("ab" * 16, 16)),
            (["cafebabe", 8.7], ("cafebabe", 8)),
            (["cafebabe", True], ("cafebabe", 1)),
            (["ab" * 17, 4], None),
            (["abc", 4], None),
            (["cafebabe", 0], None),
            (["cafebabe", 17], None),
            (["cafebabe", "8"], None),
            (["cafebabe", None], None),
            ([12345678], None),
            ([], None),
            (None, None),
        ]
        for params, after in cases:
            with self.subTest(params=params):
                view = running_view({"id": None, "method": "mining.set_extranonce",
                                     "params": params})
                got = (view.extranonce.en1_hex, view.extranonce.en2_size)
                self.assertEqual(got, after or ("00000000", 4))
                self.assertEqual(view.previous is not None, after is not None)

    def test_job_ids_are_1_to_255_printable_ascii_bytes(self):
        cases = [("x" * 255, True), ("x" * 256, False), ("", False), ("j", True),
                 (" ~", True), ('a"b\\c', True), ("a\x1fb", False), ("a\tb", False),
                 ("a\x7fb", False), ("a\x00b", False), ("caf\u00e9", False),
                 ("a\ud800b", False), ("\u2603", False)]
        for job_id, valid in cases:
            with self.subTest(job_id=job_id[:12], length=len(job_id)):
                params = [job_id] + notify_params()[1:]
                view = running_view(notify_line(params))
                self.assertEqual(list(view.jobs), [job_id] if valid else [])
                if valid:   # echoed byte for byte, escaped as JSON needs
                    submit = [WORKER, job_id, "00000000", "65a1b2c3", "00000000"]
                    line = ('{"id":100,"method":"mining.submit","params":[%s]}'
                            % ",".join(json.dumps(x) for x in submit)).encode()
                    self.assertTrue(poolshares.exact_submit(100, submit, line, False))

    def test_header_fields_must_have_their_exact_lengths(self):
        cases = [("ntime", n, n == 8) for n in range(0, 11)]
        cases += [("version", n, n == 8) for n in (7, 8, 9)]
        cases += [("nbits", n, n == 8) for n in (7, 8, 9)]
        cases += [("prevhash", n, n == 64) for n in (62, 63, 64, 65, 66)]
        cases += [("branches", n, n == 64) for n in (62, 63, 64, 65)]
        for field, digits, valid in cases:
            with self.subTest(field=field, digits=digits):
                text = ("9" * 66)[:digits]
                value = [text] if field == "branches" else text
                params = notify_params(**{field: value})
                self.assertEqual(poolwork.decode_notify_params(params) is not None, valid)
                self.assertEqual(bool(running_view(notify_line(params)).jobs), valid)
        self.assertIsNone(poolwork.decode_notify_params(notify_params(ntime="zzzzzzzz")))

    def test_only_finite_positive_difficulties_are_taken(self):
        cases = [(b"1", 1.0), (b"0.5", 0.5), (b"1e-300", 1e-300), (b"1e308", 1e308),
                 (b"true", 1.0), (b"2", 2.0),
                 (b"1e400", None), (b"-1e400", None), (b"NaN", None), (b"Infinity", None),
                 (b"-Infinity", None), (b"0", None), (b"-0.0", None), (b"-1", None),
                 (b'"0.5"', None), (b"null", None), (b"false", None), (b"[1]", None),
                 (b"1" + b"0" * 400, None)]
        for text, taken in cases:
            with self.subTest(value=text[:12]):
                line = b'{"id":null,"method":"mining.set_difficulty","params":[' + text + b"]}\n"
                view = running_view(line, start=3.0)
                self.assertEqual(view.difficulty, 3.0 if taken is None else taken)

    def test_configure_reply_comes_first_and_decides_the_mask(self):
        cases = [  # (configure reply, mask in force; None: no rolling)
            ({"version-rolling": True, "version-rolling.mask": "1fffe000"}, 0x1FFFE000),
            ({"version-rolling": True, "version-rolling.mask": "ffffffff"}, 0x1FFFE000),
            ({"version-rolling": True, "version-rolling.mask": "00FFE000"}, 0x00FFE000),
            ({"version-rolling": True, "version-rolling.mask": "0000ffff"}, 0x0000E000),
            ({"version-rolling": True, "version-rolling.mask": "e0001fff"}, None),
            ({"version-rolling": True, "version-rolling.mask": "1fffe00"}, None),
            ({"version-rolling": True, "version-rolling.mask": 536862720}, None),
            ({"version-rolling": True}, None),
            ({"version-rolling": 1, "version-rolling.mask": "1fffe000"}, None),
            ({"version-rolling": False}, None),
            (None, None),
        ]
        for result, mask in cases:
            with self.subTest(result=result):
                reply = {"id": 3, "result": result, "error": None if result else [20, "x", None]}
                view = view_after(subscribe_reply([[], "00000000", 4]), AUTHORIZED,
                                  configure=reply)
                self.assertTrue(view.handshake_ok)
                self.assertEqual(view.version_mask, mask)
        with self.subTest("a line that is not JSON is a refusal"):
            view = view_after(subscribe_reply([[], "00000000", 4]), AUTHORIZED,
                              configure=b"not json\n")
            self.assertEqual((view.handshake_ok, view.version_mask), (True, None))
        with self.subTest("without a configure the first reply is the subscribe reply"):
            view = view_after({"id": 3, "result": {"version-rolling": True}, "error": None},
                              subscribe_reply([[], "00000000", 4]), AUTHORIZED)
            self.assertFalse(view.handshake_ok)

    def test_notifications_before_each_of_three_replies(self):
        mask = {"id": None, "method": "mining.set_version_mask", "params": ["0000e000"]}
        diff = {"id": None, "method": "mining.set_difficulty", "params": [2]}
        granted = {"id": 3, "result": {"version-rolling": True,
                                       "version-rolling.mask": "1fffe000"}, "error": None}
        for before, ok in ((32, True), (33, False)):
            with self.subTest(before=before):
                # The configure reply's own notifications come first here.
                view = MinerView(1.0, 10.0)
                view.client_sent_configure(CLIENT_VERSION_MASK)
                lines = ([mask] + [diff] * (before - 1) + [granted] + [diff] * before
                         + [subscribe_reply([[], "00000000", 4])] + [diff] * before + [AUTHORIZED])
                for line in lines:
                    view.observe(line if isinstance(line, bytes) else json_line(line))
                self.assertEqual(view.handshake_ok, ok)
                if ok:   # the kept mask change took effect after the handshake
                    self.assertEqual((view.version_mask, view.difficulty), (0x0000E000, 2.0))

    def test_a_resent_identical_job_changes_nothing(self):
        a = notify_params()
        b = ["j2"] + notify_params(prevhash="11" * 32)[1:]
        view = running_view(notify_line(a), notify_line(b))
        replaced = view.jobs["j1"].replaced_at
        self.assertIsNotNone(replaced)
        view.observe(json_line(notify_line(b)))
        self.assertEqual((list(view.jobs), view.current_job, view.jobs["j1"].replaced_at,
                          view.jobs["j2"].replaced_at), (["j1", "j2"], "j2", replaced, None))
        with self.subTest("an older job sent again is switched to"):
            view.observe(json_line(notify_line(a)))
            self.assertEqual((view.current_job, view.jobs["j1"].replaced_at), ("j1", None))
            self.assertIsNotNone(view.jobs["j2"].replaced_at)
        with self.subTest("the same id with other fields keeps the earlier work"):
            changed = ["j1"] + notify_params(prevhash="22" * 32)[1:]
            view.observe(json_line(notify_line(changed)))
            self.assertEqual([w.prevhash for w, _ in view.jobs["j1"].earlier], [bytes(32)])
            self.assertEqual(view.jobs["j1"].work.prevhash, bytes([0x22]) * 32)

    def test_suggest_difficulty_number_is_written_shortest(self):
        cases = [(b"0.001", True), (b"16384", True), (b"1e-05", True), (b"1e+16", True),
                 (b"0.30000000000000004", True), (b"1.5e-07", True), (b"100", True),
                 (b"16384.0", False), (b"0.0010", False), (b"0.00001", False), (b"1e-5", False),
                 (b"1E-05", False), (b"0.3000000000000000444", False), (b"+1", False),
                 (b"0", False), (b"-1", False), (b'"0.001"', False), (b"true", False)]
        for text, exact in cases:
            with self.subTest(number=text):
                line = b'{"id":4,"method":"mining.suggest_difficulty","params":[' + text + b"]}"
                self.assertEqual(poolshares.exact_suggest(line), exact)
        self.assertFalse(poolshares.exact_suggest(
            b'{"id":5,"method":"mining.suggest_difficulty","params":[0.001]}'))
        self.assertFalse(poolshares.exact_suggest(
            b'{"id":4,"method":"mining.suggest_difficulty","params":[0.001,1]}'))


class PoolTestCase(unittest.TestCase):
    maxDiff = 2000

    def pool(self, **config):
        config.setdefault("difficulty", EASY)
        config.setdefault("job_interval", None)
        pool = Pool(seed=7, **config).start()
        self.addCleanup(pool.stop)
        return pool

    def client(self, pool, **kw):
        c = StratumClient(pool.host, pool.port, **kw)
        self.addCleanup(c.close)
        return c

    def mined(self, client, session, want=True, en2="00000000", difficulty=EASY):
        """Submit a share for the session's notify; returns (reply, nonce, params)."""
        params = session.latest("mining.notify")["params"]
        nonce = find_nonce(params, session.extranonce1, en2, difficulty, want=want)
        return client.submit(WORKER, params[0], en2, params[7], nonce), nonce, params

    def lines(self, client, n):
        return [client.read_line() for _ in range(n)]


class Handshake(PoolTestCase):
    def test_handshake_orders(self):
        cases = [  # (early_notifications, the lines in order after the subscribe reply)
            (2, ["mining.set_difficulty", "mining.notify", "reply"]),   # the default
            (0, ["reply", "mining.set_difficulty", "mining.notify"]),
        ]
        for early, order in cases:
            with self.subTest(early=early):
                pool = self.pool(**({} if early == 2 else {"early_notifications": early}))
                c = self.client(pool)
                c.send(SUBSCRIBE)
                sub = json.loads(c.read_line())
                c.send(b'{"id":2,"method":"mining.authorize","params":["wallet.worker","pw"]}\n')
                got = [json.loads(x) for x in self.lines(c, 3)]
                self.assertEqual([m.get("method", "reply") for m in got], order)
                self.assertEqual((sub["id"], sub["error"]), (1, None))
                self.assertEqual(sub["result"][1:], [pool.connections()[0].extranonce1, 4])
                by_kind = {m.get("method", "reply"): m for m in got}
                self.assertEqual(by_kind["reply"], {"id": 2, "result": True, "error": None})
                self.assertEqual(by_kind["mining.set_difficulty"]["params"], [EASY])
                params = by_kind["mining.notify"]["params"]
                self.assertEqual((len(params), params[5], params[6], params[8]),
                                 (9, "20000000", "1d00ffff", True))
                self.assertLessEqual(abs(int(params[7], 16) - time.time()), 60)
                info = pool.connections()[0]
                self.assertTrue(info.subscribe_exact and info.authorize_exact and info.handshake_ok)
                self.assertEqual((info.worker, info.password, info.user_agent),
                                 ("wallet.worker", "pw", "vornminer/1.1.0"))

    def test_too_many_notifications_before_the_authorize_reply(self):
        for early, ok in ((32, True), (33, False), (40, False)):
            with self.subTest(early=early):
                pool = self.pool(early_notifications=early)
                c = self.client(pool)
                c.send(SUBSCRIBE)
                c.read_line()
                before = [json.loads(x) for x in self.lines(c, early)]
                c.send(b'{"id":2,"method":"mining.authorize","params":["w.x","x"]}\n')
                self.assertEqual(json.loads(c.read_line())["id"], 2)
                methods = [m["method"] for m in before]
                self.assertEqual(methods[:2], ["mining.set_difficulty", "mining.notify"])
                self.assertEqual(set(methods[2:]), {"mining.set_difficulty"})
                self.assertEqual(pool.connections()[0].handshake_ok, ok)

    def test_subscribe_reply_variants(self):
        cases = [  # (extranonce1, extranonce2_size, result tail, handshake_ok, en2 bytes used)
            ("deadbeef", 4, ["deadbeef", 4], True, 4),
            ("abcdef", 4, ["abcdef", 4], True, 4),
            ("0123456789abcdef", 8, ["0123456789abcdef", 8], True, 8),
            ("abcde", 4, ["abcde", 4], False, None),
            ("deadbeef", 4.9, ["deadbeef", 4.9], True, 4),
            ("deadbeef", True, ["deadbeef", True], True, 1),
            ("deadbeef", "4", ["deadbeef", "4"], False, None),
            ("deadbeef", 16, ["deadbeef", 16], True, 16),
            ("deadbeef", 17, ["deadbeef", 17], False, None),
            ("deadbeef", OMIT, ["deadbeef"], True, 4),
        ]
        for en1, en2_size, tail, ok, used in cases:
            with self.subTest(en1=en1, en2_size=en2_size):
                pool = self.pool(extranonce1=en1, extranonce2_size=en2_size)
                c = self.client(pool)
                c.send(SUBSCRIBE)
                self.assertEqual(json.loads(c.read_line())["result"][1:], tail)
                c.send(b'{"id":2,"method":"mining.authorize","params":["w.x","x"]}\n')
                c.read_reply([])
                info = pool.connections()[0]
                self.assertEqual(info.handshake_ok, ok)
                self.assertEqual(info.extranonce2_size, used)

    def test_raw_subscribe_reply_is_sent_verbatim(self):
        raw = b'{"id":1,"result":[null,"0badf00d",3],"error":null}\r\n'
        pool = self.pool(subscribe_reply_raw=raw)
        c = self.client(pool)
        c.send(SUBSCRIBE)
        self.assertEqual(c.read_line() + b"\n", raw)
        self.assertTrue(pool.wait_for(lambda: pool.connections()[0].extranonce1 == "0badf00d", 5))
        self.assertEqual(pool.connections()[0].extranonce2_size, 3)

    def test_authorize_reply_variants(self):
        cases = [  # (result, error, jobs follow)
            (True, None, True),
            (True, {"code": 1, "message": "deprecated worker name"}, True),
            (False, None, False),
            (None, [24, "Unauthorized worker", None], False),
        ]
        for result, error, jobs in cases:
            with self.subTest(result=result, error=error):
                pool = self.pool(authorize_result=result, authorize_error=error,
                                 early_notifications=0)
                c = self.client(pool)
                c.send(SUBSCRIBE)
                c.read_line()
                c.send(b'{"id":2,"method":"mining.authorize","params":["w.x","x"]}\n')
                self.assertEqual(json.loads(c.read_line()),
                                 {"id": 2, "result": result, "error": error})
                if jobs:
                    self.assertEqual(json.loads(c.read_line())["method"], "mining.set_difficulty")
                else:
                    with self.assertRaises(TimeoutError):
                        c.read_line(timeout=0.3)
                self.assertEqual(pool.connections()[0].handshake_ok, result is True)

    def test_silent_pool_never_answers_the_subscribe(self):
        pool = self.pool(silent=True)
        c = self.client(pool)
        c.send(SUBSCRIBE)
        with self.assertRaises(TimeoutError):
            c.read_line(timeout=0.4)
        self.assertEqual(pool.stats.subscribes, 1)
        self.assertEqual(pool.received_lines(), [SUBSCRIBE.rstrip(b"\n")])

    def test_refusing_pool_closes_at_once(self):
        pool = self.pool(refuse=True)
        c = self.client(pool)
        try:
            self.assertEqual(c.read_line(timeout=3), b"")
        except ConnectionResetError:
            pass
        self.assertTrue(pool.wait_for(lambda: pool.stats.refused == 1, 3))

    def test_only_loopback_is_served(self):
        for host in ("0.0.0.0", "127.0.0.2", "192.168.1.1", "localhost"):
            with self.subTest(host=host), self.assertRaises(ValueError):
                Pool(host=host)
        with socket.socket() as s:   # a port reported unused can be bound again
            s.bind(("127.0.0.1", unused_port()))


class Shares(PoolTestCase):
    def test_verdicts_of_the_pools_own_check(self):
        pool = self.pool()
        c = self.client(pool)
        s = c.handshake()
        params = s.latest("mining.notify")["params"]
        job, ntime = params[0], params[7]
        good = find_nonce(params, s.extranonce1, "00000000", EASY)
        bad = find_nonce(params, s.extranonce1, "00000000", EASY, want=False)
        cases = [  # (description, submit params, verdict, error code)
            ("valid share", (job, "00000000", ntime, good), ACCEPTED, None),
            ("resubmission", (job, "00000000", ntime, good), DUPLICATE, 22),
            ("unknown job", ("nope", "00000000", ntime, good), STALE, 21),
            ("wrong nonce", (job, "00000000", ntime, bad), LOW_DIFFICULTY, 23),
            ("short extranonce2", (job, "0000", ntime, good), MALFORMED, 20),
            ("bad ntime", (job, "00000000", "xyz", good), MALFORMED, 20),
        ]
        for name, (job_id, en2, nt, nonce), verdict, code in cases:
            with self.subTest(name):
                reply = c.submit(WORKER, job_id, en2, nt, nonce)
                self.assertEqual(reply["id"], c.next_submit_id - 1)
                self.assertEqual(pool.shares()[-1].submit_id, reply["id"])
                if code is None:
                    self.assertEqual((reply["result"], reply["error"]), (True, None))
                else:
                    self.assertEqual(reply["error"][0], code)
                share = pool.shares()[-1]
                self.assertEqual(share.verdict, verdict)
                self.assertEqual(share.reason is None, verdict == ACCEPTED, share.reason)
                self.assertTrue(share.exact_form)
        accepted = pool.shares(ACCEPTED)[0]
        work = poolwork.decode_notify_params(params)
        digest = poolwork.share_digest(work, bytes.fromhex(s.extranonce1), bytes(4),
                                       work.ntime, good)
        self.assertEqual((accepted.digest, accepted.matched, accepted.nonce),
                         (digest.hex(), "current", "%08x" % good))
        st = pool.stats
        self.assertEqual((st.verified, st.duplicate, st.stale, st.low_difficulty, st.malformed,
                          st.rejected), (1, 1, 1, 1, 2, 4))

    def test_exact_form_is_byte_for_byte(self):
        pool = self.pool()
        c = self.client(pool)
        s = c.handshake()
        params = s.latest("mining.notify")["params"]
        nonce = find_nonce(params, s.extranonce1, "00000000", EASY)
        canonical = submit_line(WORKER, params[0], "00000000", params[7], nonce)
        variants = [  # (line, exact): the id is any integer from 100 on
            (canonical, True),
            (submit_line(WORKER, params[0], "00000000", params[7], nonce, 101), True),
            (submit_line(WORKER, params[0], "00000000", params[7], nonce, 100000), True),
            (canonical.replace(b'"params":', b'"params": '), False),
            (canonical.replace(b'"00000000"', b'"0000000A"'), False),
            (canonical.replace(b'{"id":100,', b'{"id":7,'), False),
            (canonical.replace(b'{"id":100,', b'{"id":"100",'), False),
            (canonical.replace(b'{"id":100,', b'{"id":100.0,'), False),
            (canonical.replace(b'{"id":100,', b'{"id":99,'), False),
            (canonical.replace(b'"]}', b'","20000000"]}'), False),   # no rolling granted
        ]
        for line, _ in variants:
            c.send(line)
            c.read_line()
        self.assertEqual([sh.exact_form for sh in pool.shares()], [x for _, x in variants])

    def test_share_before_authorize_is_unauthorized(self):
        pool = self.pool()
        c = self.client(pool)
        c.send(submit_line(WORKER, "1", "00000000", "00000000", 1))
        self.assertEqual(json.loads(c.read_line())["error"][0], 24)
        self.assertEqual(pool.shares()[0].verdict, UNAUTHORIZED)

    def test_previous_difficulty_still_counts(self):
        pool = self.pool()
        c = self.client(pool)
        s = c.handshake()
        pool.send_set_difficulty(1.0)
        self.assertEqual(c.read_json()["params"], [1.0])
        reply, _, _ = self.mined(c, s, en2="00000001")
        self.assertTrue(reply["result"])
        self.assertEqual((pool.shares()[-1].matched, pool.shares()[-1].difficulty),
                         ("previous", EASY))
        pool.send_set_difficulty(2.0)     # now neither 1.0 nor 2.0 is met by an easy share
        c.read_json()
        reply, _, _ = self.mined(c, s, en2="00000002")
        self.assertEqual(reply["error"][0], 23)

    def test_difficulty_values_the_miner_ignores(self):
        pool = self.pool()
        c = self.client(pool)
        c.handshake()
        for value in (0, -1, "0.5", None, False, 10 ** 400):
            pool.send_set_difficulty(value)
            c.read_json()
        for raw in (b"1e400", b"-1e400", b"NaN", b"Infinity"):
            pool.send_raw(b'{"id":null,"method":"mining.set_difficulty","params":[' + raw + b']}\n')
            c.read_line()
        self.assertEqual(pool.connections()[0].difficulty, EASY)
        self.assertEqual(pool.config.difficulty, EASY)
        pool.send_set_difficulty(True)
        c.read_json()
        self.assertEqual(pool.connections()[0].difficulty, 1.0)

    def test_set_extranonce_with_grace_for_the_old_one(self):
        for grace, old_verdict in ((10.0, ACCEPTED), (0.0, LOW_DIFFICULTY)):
            with self.subTest(grace=grace):
                pool = self.pool(extranonce_grace=grace)
                c = self.client(pool)
                s = c.handshake()
                self.assertEqual(c.request(EXTRANONCE_SUBSCRIBE)["result"], True)
                old = s.extranonce1
                pool.send_set_extranonce("abc12")           # 5 digits: the miner ignores it
                c.read_json()
                pool.send_set_extranonce("cafebabe", 0)     # size 0: ignored whole
                c.read_json()
                self.assertEqual(pool.connections()[0].extranonce1, old)
                pool.send_set_extranonce("cafebabe", 4)
                c.read_json()
                self.mined(c, s)                            # still mined with the old one
                self.assertEqual(pool.shares()[-1].verdict, old_verdict)
                if old_verdict == ACCEPTED:
                    self.assertTrue(pool.shares()[-1].en1_previous)
                s.extranonce1 = "cafebabe"
                reply, _, _ = self.mined(c, s)
                self.assertTrue(reply["result"])
                self.assertEqual((pool.shares()[-1].en1, pool.shares()[-1].en1_previous),
                                 ("cafebabe", False))

    def test_replaced_job_is_stale_after_the_grace(self):
        for grace, verdict in ((10.0, ACCEPTED), (0.0, STALE)):
            with self.subTest(grace=grace):
                pool = self.pool(stale_grace=grace)
                c = self.client(pool)
                s = c.handshake()
                old = dict(s.latest("mining.notify"))
                job = pool.new_job()
                self.assertEqual(c.read_json()["params"][0], job.job_id)
                s.notifications = [old]
                self.mined(c, s)
                self.assertEqual(pool.shares()[-1].verdict, verdict)
                self.assertTrue(pool.shares()[-1].job_replaced)

    def test_forced_replies_in_order_then_normal(self):
        raw = b'{"id":108,"result":true,"error":null,"extra":1}\n'
        forced = ["accept", "stale", "duplicate", "low", "error_object", "false_null", "null",
                  {"result": None, "error": [99, "custom", None]}, raw]
        expected = [
            {"result": True, "error": None},
            {"result": None, "error": [21, "Job not found", None]},
            {"result": None, "error": [22, "Duplicate share", None]},
            {"result": None, "error": [23, "Low difficulty share", None]},
            {"result": None, "error": {"code": 23, "message": "Low difficulty share"}},
            {"result": False, "error": None},
            {"result": None, "error": None},
            {"result": None, "error": [99, "custom", None]},
            json.loads(raw),
            {"result": None, "error": [23, "Low difficulty share", None]},   # normal again
        ]
        pool = self.pool()
        c = self.client(pool)
        s = c.handshake()
        pool.force_replies(forced)
        for i, want in enumerate(expected):
            with self.subTest(reply=i):
                reply, _, _ = self.mined(c, s, want=False, en2="%08x" % i)
                self.assertEqual(reply, {"id": 100 + i, **want} if "id" not in want else want)
        self.assertTrue(all(sh.verdict == LOW_DIFFICULTY for sh in pool.shares()))
        self.assertEqual([sh.forced for sh in pool.shares()], [True] * 9 + [False])
        self.assertEqual(pool.stats.forced_replies, 9)

    def test_forced_replies_can_repeat(self):
        pool = self.pool(forced_replies=("stale",), forced_replies_repeat=True)
        c = self.client(pool)
        s = c.handshake()
        for i in range(3):
            reply, _, _ = self.mined(c, s, en2="%08x" % i)
            self.assertEqual(reply["error"][0], 21)
        self.assertEqual(pool.stats.verified, 3)

    def test_genesis_header_verifies_as_a_block(self):
        k = 50
        pool = self.pool(extranonce1=GENESIS_COINBASE[k:k + 4].hex(), difficulty=1.0)
        c = self.client(pool)
        c.handshake()
        job = pool.new_job(job_id="genesis", prevhash="00" * 32, version="00000001",
                           coinb1=GENESIS_COINBASE[:k].hex(), coinb2=GENESIS_COINBASE[k + 8:].hex(),
                           branches=(), ntime="495fab29", nbits="1d00ffff")
        self.assertEqual(c.read_json()["params"][0], job.job_id)
        reply = c.submit(WORKER, "genesis", GENESIS_COINBASE[k + 4:k + 8].hex(), "495fab29",
                         GENESIS_NONCE)
        self.assertTrue(reply["result"])
        share = pool.shares()[0]
        self.assertEqual((share.verdict, share.block, bytes.fromhex(share.digest)[::-1].hex()),
                         (ACCEPTED, True, GENESIS_HASH))
        self.assertEqual(pool.stats.blocks, 1)

    def test_two_pools_side_by_side(self):
        primary, secondary = self.pool(), self.pool()
        self.assertNotEqual(primary.port, secondary.port)
        for pool in (primary, secondary):
            c = self.client(pool)
            reply, _, _ = self.mined(c, c.handshake())
            self.assertTrue(reply["result"])
        self.assertEqual((primary.stats.verified, secondary.stats.verified), (1, 1))

    def test_periodic_jobs_have_fresh_ids(self):
        pool = self.pool(job_interval=0.2)
        c = self.client(pool)
        s = c.handshake()
        ids = [s.latest("mining.notify")["params"][0]]
        ids += [c.read_json(timeout=5)["params"][0] for _ in range(2)]
        self.assertEqual(len(set(ids)), 3)


def independent_digest(params, en1_hex, en2_hex, nonce, version):
    """SHA-256d of the header a rolled share stands for, put together here from
    the notify's text with hashlib and struct only (not the pool's code)."""
    def dsha(data):
        return hashlib.sha256(hashlib.sha256(data).digest()).digest()
    _, prevhash, coinb1, coinb2, branches, _, nbits, ntime = params[:8]
    root = dsha(bytes.fromhex(coinb1 + en1_hex + en2_hex + coinb2))
    for branch in branches:
        root = dsha(root + bytes.fromhex(branch))
    prev = bytes.fromhex(prevhash)
    header = (struct.pack("<I", version)
              + b"".join(prev[i:i + 4][::-1] for i in range(0, 32, 4)) + root
              + bytes.fromhex(ntime)[::-1] + struct.pack("<II", int(nbits, 16), nonce))
    return dsha(header)


def rolled_nonce(params, en1_hex, en2_hex, version):
    """A nonce that meets EASY with `version` in the header but not with the
    job's own version, so a pool that ignores the version bits rejects it."""
    target = int(float(0xFFFF << 208) / EASY)
    job_version = int(params[5], 16)
    for nonce in range(1 << 16):
        def meets(v):
            return int.from_bytes(independent_digest(params, en1_hex, en2_hex, nonce, v),
                                  "little") <= target
        if meets(version) and not meets(job_version):
            return nonce
    raise RuntimeError("no nonce found")


class VersionRolling(PoolTestCase):
    def test_configure_answers(self):
        granted = {"version-rolling": True, "version-rolling.mask": "1fffe000"}
        cases = [  # (config, reply result or error, mask in force)
            ({}, ("result", granted), "1fffe000"),
            ({"version_mask": "ffffffff"},
             ("result", {"version-rolling": True, "version-rolling.mask": "ffffffff"}), "1fffe000"),
            ({"version_mask": "00ffe000"},
             ("result", {"version-rolling": True, "version-rolling.mask": "00ffe000"}), "00ffe000"),
            ({"version_rolling": "refuse"}, ("result", {"version-rolling": False}), None),
            ({"version_rolling": "error"}, ("error", [20, "Other/Unknown", None]), None),
            ({"version_rolling": "unknown_method"}, ("error", [20, "Unknown method", None]), None),
        ]
        for config, (key, value), mask in cases:
            with self.subTest(**config):
                pool = self.pool(**config)
                c = self.client(pool)
                s = c.handshake(version_rolling=True)
                other = "error" if key == "result" else "result"
                self.assertEqual(s.configure_reply, {"id": 3, key: value, other: None})
                info = pool.connections()[0]
                self.assertEqual((info.configure_exact, info.version_rolling_asked,
                                  info.version_rolling_min_bits, info.handshake_ok),
                                 (True, "1fffe000", 2, True))
                self.assertEqual(info.version_rolling_answer,
                                 config.get("version_rolling", "grant"))
                self.assertEqual(info.version_mask, mask)
                self.assertEqual(s.version_mask, None if mask is None else int(mask, 16))
        with self.subTest("no answer: the subscribe reply is taken for it"):
            pool = self.pool(version_rolling="silent")
            c = self.client(pool)
            c.send(CONFIGURE + SUBSCRIBE)
            c.read_reply([])
            c.send(b'{"id":2,"method":"mining.authorize","params":["w.x","x"]}\n')
            c.read_reply([])
            self.assertFalse(pool.connections()[0].handshake_ok)

    def test_rolled_shares_are_verified_with_the_bits_inside_the_mask(self):
        pool = self.pool()
        c = self.client(pool)
        s = c.handshake(version_rolling=True)
        params = s.latest("mining.notify")["params"]
        bits = 0x0A5A6000                       # inside 1fffe000
        version = (int(params[5], 16) & ~0x1FFFE000) | bits
        nonce = rolled_nonce(params, s.extranonce1, "00000001", version)
        reply = c.submit(WORKER, params[0], "00000001", params[7], nonce, version_bits=bits)
        self.assertEqual((reply["result"], reply["error"]), (True, None))
        share = pool.shares()[-1]
        self.assertEqual((share.verdict, share.version_bits, share.version, share.version_mask,
                          share.mask_previous, share.exact_form),
                         (ACCEPTED, "%08x" % bits, "%08x" % version, "1fffe000", False, True))
        expected = independent_digest(params, s.extranonce1, "00000001", nonce, version)
        self.assertEqual(share.digest, expected.hex())
        self.assertEqual(pool.stats.version_rolled, 1)
        unrolled = find_nonce(params, s.extranonce1, "00000003", EASY)
        cases = [  # (en2, sixth param as sent, nonce, verdict, reason, exact form)
            ("00000002", "3fffe000", nonce, MALFORMED, "version_bits_mask", True),
            ("00000002", "20000000", nonce, MALFORMED, "version_bits_mask", True),
            ("00000002", "0a5a600", nonce, MALFORMED, "version_bits_text", False),
            ("00000002", None, nonce, LOW_DIFFICULTY, "low", False),
            ("00000003", None, unrolled, ACCEPTED, None, False),     # BIP 310: bits optional
            ("00000001", "%08X" % bits, nonce, DUPLICATE, "duplicate", False),
        ]
        for en2, sixth, n, verdict, reason, exact in cases:
            with self.subTest(en2=en2, bits=sixth):
                line = submit_line(WORKER, params[0], en2, params[7], n, c.next_submit_id)
                if sixth is not None:
                    line = line.replace(b'"]}', b'","%s"]}' % sixth.encode())
                c.send(line)
                c.next_submit_id += 1
                reply = c.read_json()
                share = pool.shares()[-1]
                self.assertEqual((share.verdict, share.reason, share.exact_form),
                                 (verdict, REASONS.get(reason), exact))
                if verdict != ACCEPTED:
                    self.assertEqual(reply["error"][0], {MALFORMED: 20, LOW_DIFFICULTY: 23,
                                                         DUPLICATE: 22}[verdict])

    def test_version_bits_without_rolling_are_malformed(self):
        pool = self.pool(version_rolling="refuse")
        c = self.client(pool)
        s = c.handshake(version_rolling=True)
        params = s.latest("mining.notify")["params"]
        nonce = find_nonce(params, s.extranonce1, "00000000", EASY)
        reply = c.submit(WORKER, params[0], "00000000", params[7], nonce, version_bits=0)
        self.assertEqual(reply["error"][0], 20)
        share = pool.shares()[-1]
        self.assertEqual((share.verdict, share.reason, share.exact_form),
                         (MALFORMED, REASONS["version_bits_unasked"], False))

    def test_mask_change_keeps_the_previous_mask_for_the_grace(self):
        for grace, old_verdict in ((10.0, ACCEPTED), (0.0, MALFORMED)):
            with self.subTest(grace=grace):
                pool = self.pool(version_mask_grace=grace)
                c = self.client(pool)
                s = c.handshake(version_rolling=True)
                params = s.latest("mining.notify")["params"]
                for ignored in ("0000e00", "xyz", 57344):
                    pool.send_set_version_mask(ignored)
                    c.read_json()
                self.assertEqual(pool.connections()[0].version_mask, "1fffe000")
                pool.send_set_version_mask("ffff0000")   # the client's request limits it
                self.assertEqual(c.read_json()["params"], ["ffff0000"])
                self.assertEqual(pool.connections()[0].version_mask, "1fff0000")
                pool.send_set_version_mask("0000e000")
                c.read_json()
                self.assertEqual(pool.connections()[0].version_mask, "0000e000")
                # Mined before the change: bits only the previous mask holds.
                old_bits = 0x00FF0000
                version = (int(params[5], 16) & ~0x1FFF0000) | old_bits
                nonce = rolled_nonce(params, s.extranonce1, "00000001", version)
                c.submit(WORKER, params[0], "00000001", params[7], nonce, version_bits=old_bits)
                share = pool.shares()[-1]
                self.assertEqual(share.verdict, old_verdict)
                if old_verdict == ACCEPTED:
                    self.assertEqual((share.mask_previous, share.version_mask, share.version),
                                     (True, "1fff0000", "%08x" % version))
                new_bits = 0x0000A000
                version = (int(params[5], 16) & ~0x0000E000) | new_bits
                nonce = rolled_nonce(params, s.extranonce1, "00000002", version)
                reply = c.submit(WORKER, params[0], "00000002", params[7], nonce,
                                 version_bits=new_bits)
                self.assertTrue(reply["result"])
                self.assertEqual((pool.shares()[-1].mask_previous,
                                  pool.shares()[-1].version_mask), (False, "0000e000"))


class Extensions(PoolTestCase):
    def test_suggest_difficulty_answers_and_the_set_difficulty_that_follows(self):
        true, error = {"result": True, "error": None}, {"result": None,
                                                       "error": [20, "Not supported", None]}
        cases = [  # (reply, follow, the reply expected, difficulty afterwards)
            ("true", True, true, EASY),
            ("error", True, error, EASY),
            ("silent", True, None, EASY),
            ("true", False, true, 16384),
        ]
        for reply, follow, expected, after in cases:
            with self.subTest(reply=reply, follow=follow):
                pool = self.pool(difficulty=16384, suggest_difficulty_reply=reply,
                                 follow_suggested_difficulty=follow)
                c = self.client(pool)
                s = c.handshake()
                self.assertEqual(pool.connections()[0].difficulty, 16384)
                c.send(suggest_line("1e-07"))
                if expected is not None:
                    self.assertEqual(c.read_json(), {"id": 4, **expected})
                if follow:
                    self.assertEqual(c.read_json()["params"], [EASY])
                else:
                    self.assertTrue(c.nothing_within(0.2))
                info = pool.connections()[0]
                self.assertEqual((info.suggest_exact, info.suggest_text, info.suggested_difficulty,
                                  info.suggest_before_authorize, info.difficulty),
                                 (True, "1e-07", EASY, False, after))
                reply_, _, _ = self.mined(c, s)
                self.assertEqual(reply_["result"] is True, after == EASY)

    def test_suggest_difficulty_before_authorize_applies_after_it(self):
        pool = self.pool(difficulty=16384, follow_suggested_difficulty=True,
                         suggest_difficulty_reply="silent", early_notifications=0)
        c = self.client(pool)
        c.send(SUBSCRIBE)
        c.read_line()
        c.send(suggest_line("0.001"))
        c.send(b'{"id":2,"method":"mining.authorize","params":["w.x","x"]}\n')
        got = [json.loads(c.read_line()) for _ in range(4)]
        self.assertEqual([m.get("method", "reply") for m in got],
                         ["reply", "mining.set_difficulty", "mining.notify",
                          "mining.set_difficulty"])
        self.assertEqual((got[1]["params"], got[3]["params"]), ([16384], [0.001]))
        info = pool.connections()[0]
        self.assertEqual((info.suggest_before_authorize, info.suggest_exact, info.difficulty),
                         (True, True, 0.001))

    def test_extranonce_subscribe_answers(self):
        cases = [("true", {"result": True, "error": None}, True),
                 ("error", {"result": None, "error": [20, "Not supported", None]}, False),
                 ("silent", None, False)]
        for reply, expected, subscribed in cases:
            with self.subTest(reply=reply):
                pool = self.pool(extranonce_subscribe_reply=reply)
                c = self.client(pool)
                c.handshake()
                c.send(EXTRANONCE_SUBSCRIBE)
                if expected is None:
                    self.assertTrue(c.nothing_within(0.2))
                else:
                    self.assertEqual(c.read_json(), {"id": 5, **expected})
                info = pool.connections()[0]
                self.assertEqual((info.extranonce_subscribe_exact, info.extranonce_subscribed),
                                 (True, subscribed))

    def test_set_extranonce_reaches_only_subscribed_clients_unless_told(self):
        pool = self.pool()
        subscribed, other = self.client(pool), self.client(pool)
        subscribed.handshake()
        other.handshake()
        subscribed.request(EXTRANONCE_SUBSCRIBE)
        self.assertEqual(pool.send_set_extranonce("cafebabe", 4), 1)
        self.assertEqual(subscribed.read_json()["params"], ["cafebabe", 4])
        self.assertTrue(other.nothing_within(0.2))
        self.assertEqual(pool.send_set_extranonce("cafebabe", 4, conn=2), 0)
        pool.configure(set_extranonce_unsubscribed=True)
        self.assertEqual(pool.send_set_extranonce("0badf00d"), 2)
        self.assertEqual(other.read_json()["params"], ["0badf00d"])
        self.assertEqual(pool.connection(2).extranonce1, "0badf00d")

    def test_client_reconnect_forms_and_the_connection_that_follows(self):
        for form in ("no params", "number port", "string port"):
            with self.subTest(form):
                primary, secondary = self.pool(), self.pool()
                params = {"no params": [], "number port": ["127.0.0.1", secondary.port, 0],
                          "string port": ["localhost", str(secondary.port), 1]}[form]
                target = primary if form == "no params" else secondary
                c = self.client(primary)
                c.handshake()
                self.assertEqual(primary.send_client_reconnect(params), 1)
                self.assertEqual(c.read_line() + b"\n", json_line(
                    {"id": None, "method": "client.reconnect", "params": params}))
                c.close()
                follower = self.client(target)
                follower.handshake()
                new = target.connections()[-1]
                self.assertEqual(new.redirected_from, (primary.port, 1))
                self.assertEqual(len(target.events("redirected")), 1)
                self.assertEqual(primary.connection(1).reconnects_sent, (tuple(params),))
                unrelated = self.client(primary)
                unrelated.handshake()
                self.assertIsNone(primary.connections()[-1].redirected_from)

    def test_client_that_ignores_reconnect_is_closed(self):
        for how in ("close_after", "drop_next_share"):
            with self.subTest(how):
                pool = self.pool()
                c = self.client(pool)
                s = c.handshake()
                pool.send_client_reconnect(["127.0.0.1", pool.port, 0],
                                           **{how: 0.2 if how == "close_after" else True})
                self.assertEqual(c.read_json()["method"], "client.reconnect")
                if how == "drop_next_share":
                    params = s.latest("mining.notify")["params"]
                    nonce = find_nonce(params, s.extranonce1, "00000000", EASY)
                    c.send(submit_line(WORKER, params[0], "00000000", params[7], nonce))
                self.assertEqual(c.read_line(timeout=3), b"")
                self.assertTrue(pool.wait_for(lambda: pool.connections()[0].closed, 3))
                reason = pool.connections()[0].close_reason
                if how == "drop_next_share":
                    self.assertEqual(reason, "ignored client.reconnect")
                    share = pool.shares()[0]
                    self.assertEqual((share.verdict, share.dropped, share.reply),
                                     (ACCEPTED, True, b""))
                    self.assertEqual(pool.stats.dropped, 1)
                else:
                    self.assertEqual(reason, "closed after client.reconnect")

    def test_reconnect_points_only_at_loopback(self):
        pool = self.pool()
        for host in ("example.com", "10.0.0.1", "0.0.0.0", "127.0.0.2", None):
            with self.subTest(host=host), self.assertRaises(ValueError):
                pool.send_client_reconnect([host, 3333, 0])
        for host in ("localhost", "127.0.0.1", "::1"):
            self.assertEqual(pool.send_client_reconnect([host, 3333, 0]), 0)

    def test_show_message_and_ping(self):
        pool = self.pool()
        c = self.client(pool)
        c.handshake()
        pool.send_show_message("maintenance at noon")
        self.assertEqual(c.read_line(), b'{"id":null,"method":"client.show_message",'
                                        b'"params":["maintenance at noon"]}')
        first = pool.send_ping()
        self.assertEqual(json.loads(c.read_line()), {"id": first, "method": "mining.ping",
                                                     "params": []})
        pong = b'{"id":%d,"result":"pong","error":null}' % first
        c.send(pong + b"\n")
        self.assertTrue(pool.wait_for(lambda: pool.connection(1).ping_replies == (pong,), 3))
        self.assertTrue(c.nothing_within(0.2), "the pool does not answer a pong")
        second = pool.send_ping()              # left unanswered
        self.assertNotEqual(second, first)
        c.read_line()
        self.assertEqual(pool.send_ping(None), None)
        self.assertEqual(json.loads(c.read_line())["id"], None)
        info = pool.connection(1)
        self.assertEqual((info.pings_sent, info.ping_replies, info.client_replies),
                         ((first, second, None), (pong,), 1))

    def test_resend_job_is_byte_for_byte_and_restarts_nothing(self):
        pool = self.pool()
        c = self.client(pool)
        s = c.handshake()
        reply, _, _ = self.mined(c, s, en2="00000001")
        self.assertTrue(reply["result"])
        self.assertEqual(pool.resend_job(), 1)
        resent = c.read_line() + b"\n"
        notifies = [e.data for e in pool.events("send", 1) if b'"method":"mining.notify"' in e.data]
        self.assertEqual(notifies, [resent, resent])
        self.assertEqual(resent, pool.current_job_line())
        reply, _, _ = self.mined(c, s, en2="00000001")
        self.assertEqual(reply["error"][0], 22, "the same work: still a duplicate")
        reply, _, _ = self.mined(c, s, en2="00000002")
        self.assertTrue(reply["result"])
        self.assertFalse(pool.shares()[-1].job_replaced)


class HostileModes(PoolTestCase):
    def raw_handshake(self, c):
        """Subscribe and authorize; the two reply lines, whatever they hold."""
        def reply_line():
            while True:
                line = c.read_line()
                msg = parse_line(line)
                if not (isinstance(msg, dict) and isinstance(msg.get("method"), str)):
                    return msg
        c.send(SUBSCRIBE)
        sub = reply_line()
        c.send(b'{"id":2,"method":"mining.authorize","params":["w.x","x"]}\n')
        return sub, reply_line()

    def test_stop_reading_fills_the_window_and_still_sends(self):
        cases = [("after the handshake", {"stop_reading": "after_first_job"}),
                 ("on request", {"receive_buffer": 4096})]
        for label, config in cases:
            with self.subTest(label):
                pool = self.pool(**config)
                c = self.client(pool, send_buffer=4096)
                c.handshake()
                if "stop_reading" not in config:
                    self.assertEqual(pool.stop_reading(), 1)
                self.assertTrue(pool.wait_for(lambda: pool.connection(1).reading_stopped, 3))
                chunk = b'{"id":null,"method":"client.noise","params":[]}\n' * 20
                written, blocked = c.write_until_blocked(chunk, max_bytes=16 << 20, seconds=10)
                self.assertTrue(blocked, f"{written} bytes went out without blocking")
                self.assertLess(written, 1 << 20)
                self.assertEqual(pool.send_raw(b"still open\n"), 1)
                self.assertEqual(c.read_line(), b"still open")
                self.assertEqual(pool.stats.lines_received, 2)

    def test_silent_after_the_handshake_sends_nothing_more(self):
        pool = self.pool(silent_after_handshake=True, job_interval=0.1)
        c = self.client(pool)
        sub, auth = self.raw_handshake(c)
        self.assertEqual(auth["result"], True)
        pool.new_job()
        self.assertEqual(pool.send_set_difficulty(1.0), 0)
        c.send(suggest_line("1") + EXTRANONCE_SUBSCRIBE
               + submit_line(WORKER, "1", "00000000", "00000000", 1)
               + b'{"id":9,"method":"mining.unknown","params":[]}\n')
        self.assertTrue(c.nothing_within(0.5))
        info = pool.connection(1)
        self.assertEqual((info.lines_sent, info.handshake_ok, pool.stats.submits), (2, True, 1))
        self.assertEqual(pool.send_raw(b"named\n", conn=1), 1)
        self.assertEqual(c.read_line(), b"named")

    def test_sessions_that_never_get_work(self):
        """After the authorize reply, and with no job before it, the pool
        closes, redirects (then closes, resets or stays), or sends only
        difficulty lines."""
        def rest(c):
            lines = []
            try:
                while (line := c.read_line(1.0)) != b"":
                    lines.append(parse_line(line))
            except TimeoutError:
                lines.append("open")
            return lines

        reconnect = {"id": None, "method": "client.reconnect", "params": ["127.0.0.1", 1, 0]}
        cases = [({"close_after_handshake": True}, []),
                 ({"reconnect_after_handshake": ["127.0.0.1", 1, 0]}, [reconnect]),
                 ({"reconnect_after_handshake": [], "reconnect_then": "stay"},
                  [{"id": None, "method": "client.reconnect", "params": []}, "open"])]
        for settings, want in cases:
            with self.subTest(**{k: repr(v) for k, v in settings.items()}):
                pool = self.pool(**settings)
                c = self.client(pool)
                _, auth = self.raw_handshake(c)
                self.assertEqual(auth["result"], True)
                self.assertEqual(rest(c), want)
                self.assertEqual(pool.stats.notifies_sent, 0)

        pool = self.pool(reconnect_after_handshake=[], reconnect_then="reset")
        c = self.client(pool)
        self.raw_handshake(c)
        self.assertEqual(c.read_json()["method"], "client.reconnect")
        with self.assertRaises(ConnectionResetError):
            c.read_line(2.0)
        self.assertEqual(pool.connection(1).close_reason, "reconnect_after_handshake")

        pool = self.pool(difficulty_every=0.2, difficulty=0.5)
        c = self.client(pool)
        self.raw_handshake(c)
        for _ in range(3):
            self.assertEqual(c.read_json(), {"id": None, "method": "mining.set_difficulty", "params": [0.5]})
        self.assertEqual(pool.stats.notifies_sent, 0)
        with self.assertRaises(ValueError):
            self.pool(reconnect_after_handshake=[], reconnect_then="later")

    def test_primary_fails_every_handshake_while_the_secondary_works(self):
        flavours = [{"extranonce1": "xyz"}, {"extranonce1": "00" * 17},
                    {"extranonce2_size": 0}, {"extranonce2_size": 17},
                    {"authorize_result": False},
                    {"subscribe_reply_raw": b'{"id":1,"result":null,"error":[20,"x",null]}\n'},
                    {"authorize_reply_raw": b"not json\n"}]
        for flavour in flavours:
            with self.subTest(**{k: repr(v) for k, v in flavour.items()}):
                primary, secondary = self.pool(**flavour), self.pool()
                for _ in range(2):
                    self.raw_handshake(self.client(primary))
                self.assertTrue(primary.wait_for(
                    lambda: [i.handshake_ok for i in primary.connections()] == [False, False], 3))
                c = self.client(secondary)
                reply, _, _ = self.mined(c, c.handshake())
                self.assertTrue(reply["result"])
                self.assertTrue(secondary.connection(1).handshake_ok)

    def test_replies_with_chosen_ids(self):
        pool = self.pool()
        c = self.client(pool)
        s = c.handshake()
        pool.force_replies([{"id": 999, "result": True, "error": None},
                            ("accept", "accept"),
                            b'{"id":100,"result":true,"error":null}\n'])
        got = []
        for en2 in ("00000001", "00000002", "00000003"):
            params = s.latest("mining.notify")["params"]
            nonce = find_nonce(params, s.extranonce1, en2, EASY)
            c.send(submit_line(WORKER, params[0], en2, params[7], nonce, c.next_submit_id))
            c.next_submit_id += 1
            got.append(json.loads(c.read_line())["id"])
        got.append(json.loads(c.read_line())["id"])
        self.assertEqual(got, [999, 101, 101, 100])
        self.assertEqual([sh.submit_id for sh in pool.shares()], [100, 101, 102])

    def test_block_candidate_below_the_share_target_is_recorded_as_such(self):
        pool = self.pool(difficulty=1e6, nbits="207fffff")
        c = self.client(pool)
        s = c.handshake()
        params = s.latest("mining.notify")["params"]
        work = poolwork.decode_notify_params(params)
        nonce = next(n for n in range(64) if poolwork.meets(
            poolwork.share_digest(work, bytes.fromhex(s.extranonce1), bytes(4), work.ntime, n),
            work.network_target))
        reply = c.submit(WORKER, params[0], "00000000", params[7], nonce)
        self.assertTrue(reply["result"])
        share = pool.shares()[0]
        self.assertEqual((share.matched, share.block), ("network", True))
        self.assertEqual((pool.stats.network_only, pool.stats.blocks), (1, 1))


class Faults(PoolTestCase):
    def test_injected_lines_arrive_in_order(self):
        big = oversized_line(9000)
        pool = self.pool(inject={"after_authorize_reply": [big, *MALFORMED_LINES]},
                         early_notifications=0)
        c = self.client(pool)
        c.send(SUBSCRIBE)
        c.read_line()
        c.send(b'{"id":2,"method":"mining.authorize","params":["w.x","x"]}\n')
        c.read_line()
        got = [c.read_line() + b"\n" for _ in range(1 + len(MALFORMED_LINES))]
        self.assertEqual(got, [big, *MALFORMED_LINES])
        self.assertEqual(len(big), 9001)
        self.assertEqual(json.loads(c.read_line())["method"], "mining.set_difficulty")

    def test_runtime_raw_bytes(self):
        pool = self.pool()
        c = self.client(pool)
        c.handshake()
        self.assertEqual(pool.send_raw(b"\x00\xff\xfe\n"), 1)
        self.assertEqual(c.read_line(), b"\x00\xff\xfe")

    def test_drop_mid_line(self):
        pool = self.pool(inject={"after_first_job": [b'{"id":null,"meth', Close()]})
        c = self.client(pool)
        c.handshake()
        self.assertEqual(c.read_line(), b"")
        self.assertEqual(c._buf, b'{"id":null,"meth')

    def test_close_after_shares_and_seconds(self):
        pool = self.pool(close_after_shares=1)
        c = self.client(pool)
        reply, _, _ = self.mined(c, c.handshake())
        self.assertTrue(reply["result"])
        self.assertEqual(c.read_line(), b"")
        self.assertEqual(pool.connections()[0].close_reason, "close_after_shares")

        pool = self.pool(close_after_seconds=0.3)
        c = self.client(pool)
        c.handshake()
        self.assertEqual(c.read_line(timeout=5), b"")
        self.assertEqual(pool.connections()[0].close_reason, "close_after_seconds")

    def test_reconnect_after_shares_asks_and_closes_at_once(self):
        pool = self.pool(reconnect_after_shares=1)
        c = self.client(pool)
        reply, _, _ = self.mined(c, c.handshake())
        self.assertTrue(reply["result"])
        self.assertEqual(c.read_line() + b"\n", json_line({"id": None, "method": "client.reconnect", "params": []}))
        self.assertEqual(c.read_line(), b"")
        self.assertEqual(pool.connections()[0].close_reason, "closed after client.reconnect")
        self.assertEqual(pool.connections()[0].reconnects_sent, ((),))

    def test_close_on_request(self):
        pool = self.pool()
        c = self.client(pool)
        c.handshake()
        self.assertEqual(pool.close_connections(), 1)
        self.assertEqual(c.read_line(), b"")

    def test_trickled_bytes_arrive_in_pieces(self):
        pool = self.pool(inject={"before_subscribe_reply": [Trickle(b"0123456789\n", 0.01)]})
        c = self.client(pool)
        c.send(SUBSCRIBE)
        chunks = []
        c.sock.settimeout(5)
        while not b"".join(chunks).endswith(b"\n"):
            chunks.append(c.sock.recv(100))
        self.assertEqual(b"".join(chunks), b"0123456789\n")
        self.assertGreater(len(chunks), 1)

    def test_trickle_everything(self):
        pool = self.pool(trickle_delay=0.0005)
        c = self.client(pool)
        reply, _, _ = self.mined(c, c.handshake())
        self.assertTrue(reply["result"])


class Tls(certs.PkiFixture, PoolTestCase):
    def context(self):
        return ssl.create_default_context(cafile=self.pki.ca_cert)

    def test_verified_handshake_and_recorded_sni(self):
        cases = [  # (listen host, certificate, name the client uses, SNI the pool must see)
            ("127.0.0.1", self.pki.ip, "127.0.0.1", None),
            ("::1", self.pki.ip, "::1", None),
            ("127.0.0.1", self.pki.localhost, "localhost", "localhost"),
        ]
        for host, pair, name, sni in cases:
            with self.subTest(host=host, name=name):
                pool = self.pool(host=host, tls=pair)
                c = self.client(pool, tls=self.context(), server_hostname=name)
                reply, _, _ = self.mined(c, c.handshake())
                self.assertTrue(reply["result"])
                info = pool.connections()[0]
                self.assertEqual((info.tls, info.sni, info.sni_seen), (True, sni, True))
                self.assertIn(info.tls_version, ("TLSv1.2", "TLSv1.3"))

    def test_certificates_a_verifying_client_refuses(self):
        cases = [("wrong name", self.pki.wrong_name, "localhost"),
                 ("self-signed", self.pki.self_signed, "localhost"),
                 ("name cert for an IP", self.pki.localhost, "127.0.0.1"),
                 ("partial wildcard", self.pki.partial_wildcard, certs.PARTIAL_WILDCARD_HOST)]
        for name, pair, server_name in cases:
            with self.subTest(name):
                pool = self.pool(tls=pair)
                with self.assertRaises(ssl.SSLCertVerificationError):
                    self.client(pool, tls=self.context(), server_hostname=server_name)
                self.assertTrue(pool.wait_for(lambda: pool.stats.tls_failed == 1, 5))
                self.assertIsNotNone(pool.connections()[0].tls_error)

    def test_silent_modes_with_and_without_tls(self):
        authorize = b'{"id":2,"method":"mining.authorize","params":["w.x","x"]}\n'
        cases = [  # (config, replies the client gets before the silence, lines it sends)
            ({"silent": True}, 0, [SUBSCRIBE]),
            ({"silent_authorize": True}, 1, [SUBSCRIBE, authorize]),
            ({"mute": True}, 0, [CONFIGURE, SUBSCRIBE, authorize, suggest_line("1")]),
        ]
        for config, replies, lines in cases:
            for tls in (False, True):
                with self.subTest(tls=tls, **config):
                    pool = self.pool(early_notifications=0,
                                     **config, **({"tls": self.pki.localhost} if tls else {}))
                    c = self.client(pool, **({"tls": self.context(),
                                              "server_hostname": "localhost"} if tls else {}))
                    for line in lines:
                        c.send(line)
                        if line == SUBSCRIBE and replies:
                            self.assertEqual(json.loads(c.read_line())["id"], 1)
                    self.assertTrue(c.nothing_within(0.3))
                    self.assertTrue(pool.wait_for(
                        lambda: len(pool.received_lines()) == len(lines), 3))
                    info = pool.connections()[0]
                    self.assertEqual((info.tls, info.tls_version is not None, info.lines_sent,
                                      info.handshake_ok, info.authorized),
                                     (tls, tls, replies, None, False))

    def test_partial_wildcard_matches_only_when_partial_wildcards_are_allowed(self):
        pair = self.pki.partial_wildcard
        self.assertTrue(certs.check_host(pair, certs.PARTIAL_WILDCARD_HOST))
        self.assertFalse(certs.check_host(pair, "localhost"))
        self.assertTrue(certs.check_host(self.pki.localhost, "localhost"))


class CommandLine(unittest.TestCase):
    def run_pool(self, *args):
        tmp = tempfile.mkdtemp(prefix="vornpool-cli-")
        self.addCleanup(shutil.rmtree, tmp, True)
        port_file = os.path.join(tmp, "port")
        proc = subprocess.Popen([sys.executable, os.path.join(HERE, "vornpool.py"),
                                 "--port", "0", "--port-file", port_file, *args],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=tmp)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        deadline = time.monotonic() + 20
        while not os.path.exists(port_file):
            self.assertIsNone(proc.poll(), proc.stderr.read() if proc.poll() is not None else "")
            self.assertLess(time.monotonic(), deadline, "no port file")
            time.sleep(0.02)
        with open(port_file) as f:
            return proc, int(f.read()), tmp

    def test_runs_until_sigterm_and_prints_the_summary(self):
        proc, port, tmp = self.run_pool("--difficulty", str(EASY), "--job-interval", "0",
                                        "--verdict-file", "verdicts")
        with StratumClient("127.0.0.1", port) as c:
            s = c.handshake()
            params = s.latest("mining.notify")["params"]
            nonce = find_nonce(params, s.extranonce1, "00000000", EASY)
            for _ in range(2):
                c.submit(WORKER, params[0], "00000000", params[7], nonce)
            bad = find_nonce(params, s.extranonce1, "00000000", EASY, want=False)
            c.submit(WORKER, params[0], "00000000", params[7], bad)
        proc.send_signal(signal.SIGTERM)
        out, _ = proc.communicate(timeout=20)
        summary = "pool: shares verified=1 rejected=1 duplicate=1"
        self.assertEqual(out.decode().splitlines()[-1], summary)
        self.assertEqual(proc.returncode, 0)
        with open(os.path.join(tmp, "verdicts")) as f:
            self.assertEqual(f.read(), summary + "\n")

    def test_tls_with_duration(self):
        proc, port, tmp = self.run_pool("--tls", "--ca-file", "ca.pem", "--duration", "4")
        ctx = ssl.create_default_context(cafile=os.path.join(tmp, "ca.pem"))
        with StratumClient("127.0.0.1", port, tls=ctx, server_hostname="localhost") as c:
            self.assertTrue(c.handshake().authorize_reply["result"])
        out, _ = proc.communicate(timeout=20)
        self.assertEqual(out.decode().splitlines()[-1],
                         "pool: shares verified=0 rejected=0 duplicate=0")


if __name__ == "__main__":
    unittest.main()
