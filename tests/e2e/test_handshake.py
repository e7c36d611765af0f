"""The Stratum handshake as the pool sees it: the exact subscribe and
authorize lines, what the miner takes from the subscribe reply, which
authorize replies it accepts, notifications that arrive before a reply, lines
it cannot read, and the retry after a failed handshake."""
import json
import re
import unittest

from e2e import WORKER, E2ETestCase
from vornpool import OMIT, json_line

SUBSCRIBE = b'{"id":1,"method":"mining.subscribe","params":["vornminer/1.1.0"]}'
CONNECTED = r"^connected to 127\.0\.0\.1:\d+, worker="
# A difficulty no default uses, so a [diff] line showing it came from the pool.
POOL_DIFF = 0.0003


def authorize_line(user_json: str, password_json: str) -> bytes:
    return b'{"id":2,"method":"mining.authorize","params":["%s","%s"]}' % (
        user_json.encode(), password_json.encode())


def subscribe_reply(extranonce1="0123abcd", size=4, pad=0) -> bytes:
    """A valid subscribe reply (no line feed), padded to grow it."""
    body = {"id": 1, "result": [[["mining.notify", "s1"]], extranonce1, size], "error": None}
    line = json.dumps(body, separators=(",", ":")).encode()
    if pad:
        line = line[:-1] + b',"pad":"' + b"x" * pad + b'"}'
    return line


def subscribe_reply_of_length(length: int) -> bytes:
    base = len(subscribe_reply(pad=1)) - 1
    line = subscribe_reply(pad=length - base)
    assert len(line) == length
    return line


def first_sent(pool, conn=1) -> str:
    """The first line the pool sent on a connection, as the miner quotes it."""
    assert pool.wait_for(lambda: pool.events("send", conn), 15), "the pool sent nothing"
    return pool.events("send", conn)[0].data.rstrip(b"\n").decode()


def difficulty_line(value: float) -> bytes:
    return json_line({"id": None, "method": "mining.set_difficulty", "params": [value]})


class HandshakeCase(E2ETestCase):
    def assertHandshakeFails(self, pool, miner, message):
        """The miner prints `message` (a whole line), tears the connection down
        and never starts a session."""
        self.assertLine(miner, "^" + re.escape(message) + "$", timeout=15)
        self.assertTrue(pool.wait_for(lambda: pool.connection(1).closed is not None, 10),
                        "the miner closed the connection after the failed handshake")
        # The pool may still be writing its early notifications: then it sees
        # the close as a broken pipe or a reset instead of an end of stream.
        self.assertRegex(pool.connection(1).close_reason, r"^(peer closed|socket error: .*(pipe|reset))")
        self.assertEqual(miner.count(CONNECTED), 0, miner.lines())
        miner.send("STOP")
        self.assertStops(miner)

    def assertConnects(self, miner):
        self.assertLine(miner, CONNECTED, timeout=15)


class RequestLines(HandshakeCase):
    def test_subscribe_and_authorize_lines_byte_for_byte(self):
        long_user = "u" * 300
        quote_at_cut = "a" * 249 + '"' + "b" * 50
        cases = [
            # (label, miner arguments, user as sent in JSON, password as sent in JSON)
            ("no password given", ["--worker", WORKER], WORKER, "x"),
            ("empty password sent as x", ["--worker", WORKER, "--password", ""], WORKER, "x"),
            ("plain password", ["--worker", WORKER, "--password", "hunter2"], WORKER, "hunter2"),
            ("300-byte user cut to 250", ["--worker", long_user], "u" * 250, "x"),
            ("cut before escaping", ["--worker", quote_at_cut], "a" * 249 + '\\"', "x"),
            ("password quote and backslash", ["--worker", WORKER, "--password", 'pa"ss\\wd'],
             WORKER, 'pa\\"ss\\\\wd'),
            ("user quote and backslash", ["--worker", 'wal\\let."w"'], 'wal\\\\let.\\"w\\"', "x"),
            ("password control character", ["--worker", WORKER, "--password", "tab\there"],
             WORKER, "tab\\u0009here"),
            ("password cut to 100", ["--worker", WORKER, "--password", "p" * 150], WORKER, "p" * 100),
        ]
        for label, args, user_json, password_json in cases:
            with self.subTest(label):
                pool = self.pool(job_interval=None)
                miner = self.miner("--url", pool.hostport, "--threads", "1", *args)
                self.assertConnects(miner)
                received = pool.received_lines(1)
                self.assertEqual(received[0], SUBSCRIBE)
                self.assertEqual(received[1], authorize_line(user_json, password_json))
                info = pool.connection(1)
                self.assertEqual((info.worker, info.password),
                                 (json.loads('"%s"' % user_json), json.loads('"%s"' % password_json)))
                miner.send("STOP")
                self.assertStops(miner)


class SubscribeReply(HandshakeCase):
    def test_extranonce1_of_every_size_pools_use(self):
        # 0 to 16 bytes in an even number of hex digits; anything else fails.
        for en1 in ("abcde", "0123456789abcdef0123456789abcdef01", "zz"):
            with self.subTest(extranonce1=en1):
                pool = self.pool(extranonce1=en1, job_interval=None)
                miner = self.mine(pool, threads=1)
                self.assertHandshakeFails(
                    pool, miner, "subscribe: could not parse extranonce1 from: " + first_sent(pool))
                self.assertEqual(pool.stats.authorizes, 0, "no authorize after a failed subscribe")
        accepted = ("0123abcd", "", "abcdef", "0123456789abcdef", "00112233445566778899aabbccddeeff")
        runs = [(en1, self.pool(extranonce1=en1, job_interval=None, difficulty=0.0002)) for en1 in accepted]
        miners = [self.mine(pool, threads=1) for _, pool in runs]
        for (en1, pool), miner in zip(runs, miners):
            with self.subTest(extranonce1=en1):
                self.assertConnects(miner)
                self.assertEventually(lambda: pool.stats.verified >= 2, "two verified shares", timeout=60)
                miner.send("STOP")
                self.assertStops(miner)
                shares = pool.shares()
                self.assertTrue(all(s.en1 == en1 and s.verdict == "accepted" for s in shares), shares)

    def test_unusable_subscribe_replies(self):
        parse = "subscribe: could not parse response: "
        en1 = "subscribe: could not parse extranonce1 from: "
        cases = [
            (b"this is not json", parse),
            (b"", parse),
            (b'{"id":1,"result":[[],"0123abcd",4]', parse),
            (b'{"id":1,"result":[[]],"error":null}', en1),
            (b'{"id":1,"result":{"extranonce1":"0123abcd"},"error":null}', en1),
            (b'{"id":1,"result":null,"error":[20,"Other/Unknown",null]}', en1),
            (b'{"id":1,"result":[[],12345678,4],"error":null}', en1),
            (b'{"id":1,"result":[[],"0123abcg",4],"error":null}', en1),
        ]
        for raw, prefix in cases:
            with self.subTest(reply=raw):
                pool = self.pool(subscribe_reply_raw=raw + b"\n", job_interval=None)
                miner = self.mine(pool, threads=1)
                self.assertHandshakeFails(pool, miner, prefix + raw.decode())
                self.assertEqual(pool.stats.authorizes, 0)

    def test_extranonce2_size_sets_the_submitted_extranonce2_length(self):
        cases = [  # (size in the reply, hex digits of the submitted extranonce2)
            (4, 8), (4.9, 8), (2.9, 4), (True, 2), (OMIT, 8), (8, 16), (9, 18), (16, 32),
        ]
        # The miners run side by side: each only has to find two shares.
        runs = []
        for size, _ in cases:
            pool = self.pool(extranonce2_size=size, job_interval=None, difficulty=0.0002)
            runs.append((pool, self.mine(pool, threads=1)))
        for (size, digits), (pool, miner) in zip(cases, runs):
            with self.subTest(size=size):
                self.assertEventually(lambda: len(pool.shares()) >= 2, "two shares", timeout=90)
                miner.send("STOP")
                self.assertStops(miner)
                shares = pool.shares()
                self.assertEqual({len(s.en2) for s in shares}, {digits}, [s.en2 for s in shares])
                self.assertTrue(all(s.verdict == "accepted" for s in shares), shares)

    def test_extranonce2_size_the_miner_cannot_honour_fails_the_handshake(self):
        # Every share would be rejected: the size is refused up front.
        for size, shown in ((0, 0), (-1, -1), (17, 17), ("4", 0), (None, 0)):
            with self.subTest(size=size):
                pool = self.pool(extranonce2_size=size, job_interval=None)
                miner = self.mine(pool, threads=1)
                self.assertHandshakeFails(
                    pool, miner, "subscribe: extranonce2 size %d is not supported (1 to 16 bytes): %s"
                    % (shown, first_sent(pool)))
                self.assertEqual(pool.stats.authorizes, 0)

    def test_size_left_out_is_four_bytes_in_every_session(self):
        # A new pool session owes nothing to the previous one's extranonce2 size.
        pool = self.pool(extranonce2_size=True, job_interval=None, difficulty=0.0002)
        miner = self.mine(pool, threads=1)
        self.assertEventually(lambda: len(pool.shares(conn=1)) >= 1, "a share on the first session",
                              timeout=60)
        pool.configure(extranonce2_size=OMIT)
        pool.close_connections()
        self.assertLine(miner, r"^disconnected; reconnecting\.\.\.$")
        self.assertEventually(lambda: len(pool.shares(conn=2)) >= 2, "shares on the second session",
                              timeout=60)
        miner.send("STOP")
        self.assertStops(miner)
        self.assertEqual(len(json.loads(pool.events("send", 2)[0].data)["result"]), 2)
        self.assertEqual({len(s.en2) for s in pool.shares(conn=1)}, {2})
        self.assertEqual({len(s.en2) for s in pool.shares(conn=2)}, {8}, [s.en2 for s in pool.shares(conn=2)])
        self.assertTrue(all(s.verdict == "accepted" for s in pool.shares(conn=2)))


class AuthorizeReply(HandshakeCase):
    def test_only_result_true_authorizes(self):
        accepted = b'{"id":2,"result":true,"error":[20,"Other/Unknown",null]}'
        with self.subTest("true with an error"):
            pool = self.pool(authorize_reply_raw=accepted + b"\n", job_interval=None, difficulty=0.0002)
            miner = self.mine(pool, threads=1)
            self.assertConnects(miner)
            self.assertEventually(lambda: pool.stats.verified >= 1, "a verified share", timeout=60)
            self.assertEqual(miner.count(r"^authorize rejected"), 0)
            miner.send("STOP")
            self.assertStops(miner)
        rejected = [
            b'{"id":2,"result":false,"error":null}',
            b'{"id":2,"result":null,"error":null}',
            b'{"id":2,"result":false,"error":[24,"Unauthorized worker",null]}',
            b'{"id":2,"result":"true","error":null}',
            b'{"id":2,"result":1,"error":null}',
            b'{"id":2,"error":null}',
            b"not json at all",
        ]
        for raw in rejected:
            with self.subTest(reply=raw):
                pool = self.pool(authorize_reply_raw=raw + b"\n", job_interval=None)
                miner = self.mine(pool, threads=1)
                self.assertHandshakeFails(pool, miner, "authorize rejected: " + raw.decode())
                self.assertEqual(pool.stats.submits, 0)


class EarlyNotifications(HandshakeCase):
    def test_notifications_before_a_reply_take_effect_after_the_handshake(self):
        cases = [
            # Default order: subscribe reply, set_difficulty, notify, authorize reply.
            ("before the authorize reply", dict(difficulty=POOL_DIFF)),
            ("before the subscribe reply", dict(difficulty=None, early_notifications=0,
                                                inject={"before_subscribe_reply":
                                                        [difficulty_line(POOL_DIFF)]})),
        ]
        for label, config in cases:
            with self.subTest(label):
                pool = self.pool(job_interval=None, **config)
                miner = self.mine(pool, threads=1)
                self.assertConnects(miner)
                diff = self.assertLine(miner, r"^\[diff\] share difficulty -> 0\.00030000 "
                                              r"\(target top-limb=[0-9a-f]{16}\)$")
                job = pool.current_job()
                self.assertLine(miner, r"^\[job\] id=" + re.escape(job.job_id) + " ")
                self.assertEventually(lambda: pool.stats.verified >= 2, "two verified shares", timeout=60)
                miner.send("STOP")
                self.assertStops(miner)
                # Handed over after the session started, so the default
                # difficulty 1 of a new session did not overwrite it.
                self.assertLess(miner.index_of(CONNECTED), miner.index_of(re.escape(diff.group(0))))
                self.assertEqual(miner.count(r"^\[diff\] "), 1)
                shares = pool.shares()
                self.assertTrue(all(s.verdict == "accepted" and s.difficulty == POOL_DIFF
                                    and s.job_id == job.job_id for s in shares), shares)

    def test_32_notifications_before_a_reply_are_kept(self):
        # The set_difficulty, the notify and 30 more set_difficulty copies.
        pool = self.pool(early_notifications=32, job_interval=None, difficulty=0.0002)
        miner = self.mine(pool, threads=1)
        self.assertConnects(miner)
        self.assertEventually(lambda: pool.stats.verified >= 1, "a verified share", timeout=60)
        miner.send("STOP")
        self.assertStops(miner)
        self.assertEqual(miner.count(r"^\[diff\] share difficulty -> 0\.00020000 "), 31)

    def test_more_than_32_notifications_before_a_reply_fail_the_handshake(self):
        cases = [
            ("authorize", dict(early_notifications=33)),
            ("authorize", dict(early_notifications=40)),
            ("subscribe", dict(inject={"before_subscribe_reply": [difficulty_line(POOL_DIFF)] * 33})),
        ]
        for stage, config in cases:
            with self.subTest(stage=stage, **{k: v for k, v in config.items() if k != "inject"}):
                pool = self.pool(job_interval=None, **config)
                miner = self.mine(pool, threads=1)
                self.assertHandshakeFails(pool, miner,
                                          f"{stage}: no reply after 32 notifications, giving up")
                self.assertEqual(miner.count(r"^\[diff\] "), 0, "kept notifications are dropped")


class OversizedReply(HandshakeCase):
    def test_reply_longer_than_8191_bytes_fails_the_handshake(self):
        with self.subTest("8191 bytes fit"):
            pool = self.pool(subscribe_reply_raw=subscribe_reply_of_length(8191) + b"\n",
                             job_interval=None)
            miner = self.mine(pool, threads=1)
            self.assertConnects(miner)
            miner.send("STOP")
            self.assertStops(miner)
        cases = [
            ("subscribe", 8192, dict(subscribe_reply_raw=subscribe_reply_of_length(8192) + b"\n")),
            ("subscribe", 9000, dict(subscribe_reply_raw=subscribe_reply_of_length(9000) + b"\n")),
            ("authorize", 9000, dict(authorize_reply_raw=b'{"id":2,"result":true,"error":null,"pad":"'
                                     + b"x" * 9000 + b'"}\n')),
        ]
        for stage, length, config in cases:
            with self.subTest(stage=stage, length=length):
                pool = self.pool(job_interval=None, **config)
                miner = self.mine(pool, threads=1)
                self.assertHandshakeFails(pool, miner,
                                          "[warn] oversized subscribe/authorize line drained, not parsed")
                self.assertEqual(pool.stats.authorizes, 1 if stage == "authorize" else 0)
                self.assertEqual(miner.count(r"^(subscribe|authorize)"), 0, "the cut line is not parsed")


class RetryAfterFailedHandshake(HandshakeCase):
    def test_three_failed_handshakes_move_to_the_secondary(self):
        # A primary that accepts TCP but refuses the worker every time is as
        # good as down: after three tries, 5 s apart, the secondary mines.
        primary = self.pool(authorize_result=False, job_interval=None)
        secondary = self.pool(job_interval=None, difficulty=0.0002)
        miner = self.miner("--url", primary.hostport, "--url2", secondary.hostport,
                           "--worker", WORKER, "--threads", "1")
        self.assertLine(miner, r"^\[pool\] 127\.0\.0\.1:%d failed the handshake 3 times in a row; trying "
                               r"127\.0\.0\.1:%d$" % (primary.port, secondary.port), timeout=30)
        self.assertLine(miner, CONNECTED, timeout=20)
        self.assertEventually(lambda: secondary.stats.verified >= 1, "shares on the secondary", timeout=30)
        miner.send("STOP")
        self.assertStops(miner, timeout=3)
        self.assertEqual(primary.stats.connections, 3)
        attempts = [primary.connection(i) for i in (1, 2, 3)]
        for before, after in zip(attempts, attempts[1:]):
            gap = after.opened - before.closed
            self.assertGreaterEqual(gap, 4.5, "the wait after a failed handshake")
            self.assertLess(gap, 10.0)
        self.assertEqual(miner.count(r"^authorize rejected: "), 3)
        self.assertEqual(miner.count(r"^connect failed on all configured endpoints"), 0)


if __name__ == "__main__":
    unittest.main()
