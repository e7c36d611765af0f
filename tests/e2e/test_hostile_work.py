"""Hostile pools, the work: floods of block candidates, a network easier than
the share target, replies that must not count, jobs that cannot be mined and
difficulties that are no number. Each test checks the outcome, that STOP ends
the miner within 2 s, and that every share the pool received verifies and
none was sent twice."""
import re
import time
import unittest

from e2e import STATS
from hostile import CONNECTED, HostileCase


class FloodOfHits(HostileCase):
    def test_every_block_candidate_found_reaches_the_pool(self):
        """Hundreds of hits a second, many of them block candidates:
        none is lost, the announcements stay readable, the counters agree."""
        # Shares at about 1 in 4 million hashes; a block (1 in 16 million) is
        # one in four of them.
        pool = self.pool(job_interval=None, difficulty=0.001, nbits="1e00ffff")
        miner = self.mine(pool, threads=4)
        self.assertEventually(lambda: pool.stats.blocks >= 20, "block candidates at the pool", timeout=90)
        miner.send("PAUSE")
        self.assertLine(miner, r"^\[ctrl\] paused")
        time.sleep(1.5)  # shares in flight reach the pool
        start = len(miner.lines())
        self.assertLine(miner, r"^\[stats\] ", timeout=15, start=start)
        counted = self.last_stats(miner)["blocks"]
        received = sum(1 for s in pool.shares() if s.block)
        self.assertEqual(received, counted, "every counted block candidate was submitted")
        self.assertEqual(pool.stats.blocks, counted)
        self.assertStopsFast(miner)
        self.assertSharesClean(pool)
        # Announced at most once a second; the rest are counted in a line.
        announced = miner.count(r"^\*\*\* BLOCK CANDIDATE FOUND \*\*\* ")
        held = sum(int(m.group(1)) for m in (re.match(r"^\[block\] (\d+) more block candidate", line)
                                              for line in miner.lines()) if m)
        self.assertEqual(announced + held, counted)


class EasyNetwork(HostileCase):
    def test_network_target_easier_than_the_share_target(self):
        """Regtest-like nBits, half of all hashes meet the network
        target; only real shares go out and the output does not flood."""
        pool = self.pool(job_interval=3.0, difficulty=0.0005, nbits="207fffff")
        miner = self.mine(pool, threads=2)
        start = time.monotonic()
        self.assertEventually(lambda: pool.stats.verified >= 20, "shares", timeout=60)
        self.assertStopsFast(miner)
        elapsed = time.monotonic() - start
        self.assertEqual(pool.stats.network_only, 0, "a hash meeting only the network target was sent")
        self.assertSharesClean(pool)
        self.assertTrue(all(s.matched != "network" for s in pool.shares()))
        jobs = miner.count(r"^\[job\] id=")
        self.assertEqual(miner.count(r"^\[job\] the network target is easier than the share target"), jobs)
        # Every share is a block candidate here; they are announced at most
        # once a second.
        announced = miner.count(r"^\*\*\* BLOCK CANDIDATE FOUND \*\*\* ")
        self.assertGreater(announced, 0)
        self.assertLessEqual(announced, elapsed + 2, "the announcements flood the output")


class TinyDifficulty(HostileCase):
    def test_a_flood_of_shares_is_dropped_counted_and_said(self):
        """A difficulty at which nearly every hash is a share: the pool falls
        behind, the excess is dropped and counted, the last interval's losses
        are said at the stop, and the summary names the totals."""
        pool = self.pool(job_interval=None, difficulty=4.66e-10)
        miner = self.mine(pool, threads=2)
        self.assertLine(miner, CONNECTED % pool.port, timeout=15)
        dropped_line = r"^\[warn\] (\d+) share\(s\) dropped: found faster than they could be sent$"
        self.assertLine(miner, dropped_line, timeout=30)
        self.assertStopsFast(miner)
        lines = miner.lines()
        last_stats = max(i for i, line in enumerate(lines) if STATS.match(line))
        summary = [i for i, line in enumerate(lines) if line.startswith("[summary] ")]
        self.assertEqual(len(summary), 1, lines[-10:])
        # The losses since the last statistics line close the run, just before
        # the summary (the forgotten submits' line may follow the drops').
        at_stop = [line for line in lines[last_stats + 1:summary[0]] if not line.startswith("[warn] ") or
                   "forgotten" not in line]
        self.assertRegex(at_stop[-1], dropped_line, "the losses since the last statistics line, at the stop")

        def total(pattern):
            return sum(int(m.group(1)) for m in map(lambda line: re.match(pattern, line), lines) if m)
        dropped = total(dropped_line)
        forgotten = total(r"^\[warn\] (\d+) submits forgotten without a reply$")
        m = re.match(r"^\[summary\] ran .*, duplicate \d+; shares dropped (\d+) \(found faster than they could be "
                     r"sent\)(?:; submits forgotten without a reply (\d+))?; blocks \d+; average ", lines[summary[0]])
        self.assertIsNotNone(m, lines[summary[0]])
        self.assertEqual(int(m.group(1)), dropped, "the summary's total is the sum of the lines")
        self.assertEqual(int(m.group(2) or 0), forgotten)
        self.assertSharesClean(pool)
        self.assertEventually(lambda: pool.stats.closed >= pool.stats.connections - pool.stats.refused,
                              "the pool saw the connection end", timeout=10)
        self.assertEqual(pool.stats.cut_lines, 0, "a line reached the pool cut: " +
                         repr([(e.detail, e.data[-80:]) for e in pool.events("cut_line")]))


class WrongCounting(HostileCase):
    def test_result_false_and_foreign_replies_are_not_accepted_shares(self):
        """Result false is a rejection; replies to ids never sent, and a
        second reply to the same submit, count nothing."""
        pool = self.pool(job_interval=None, difficulty=0.0002,
                         forced_replies=("false_null", ("accept", "accept"), {"id": 9999, "result": True,
                                                                                "error": None}))
        miner = self.mine(pool, threads=1)
        self.assertEventually(lambda: pool.stats.submits >= 5, "submits", timeout=60)
        miner.send("PAUSE")
        self.assertLine(miner, r"^\[ctrl\] paused")
        time.sleep(1.0)
        self.assertLine(miner, r"^\[stats\] ", timeout=15, start=len(miner.lines()))
        stats = self.last_stats(miner)
        shares = pool.shares()
        # The third submit's only reply carried another id: it counts nothing.
        normal = sum(1 for s in shares[3:] if s.verdict == "accepted")
        self.assertEqual(stats["rejected"], 1)
        self.assertEqual(stats["accepted"], 1 + normal, "the doubled reply counted once")
        first = shares[0]
        self.assertLine(miner, r"^\[share\] rejected: job=%s nonce=%s: result false$"
                        % (re.escape(first.job_id), first.nonce))
        self.assertStopsFast(miner)


class BadJobs(HostileCase):
    def setUp(self):
        super().setUp()
        self.pool_ = self.pool(job_interval=None, difficulty=0.0005)
        self.miner_ = self.mine(self.pool_, threads=2)
        self.assertLine(self.miner_, CONNECTED % self.pool_.port, timeout=15)
        self.assertEventually(lambda: self.pool_.stats.verified >= 1, "a first share", timeout=30)

    def finish(self):
        self.assertStopsFast(self.miner_)
        self.assertSharesClean(self.pool_)

    def test_long_job_id_is_echoed_whole(self):
        for length in (40, 255):
            job = self.pool_.new_job(job_id="J" * length)
            self.assertEventually(lambda: any(s.job_id == job.job_id for s in self.pool_.shares()),
                                  f"a share naming the {length}-character job", timeout=30)
        self.finish()

    def test_job_ids_that_cannot_be_echoed_refuse_the_job(self):
        """Too long, a NUL, a lone surrogate, a control character."""
        old = self.pool_.current_job()
        for bad in ("J" * 256, "ab\u0000cd", "ab\ud800", "tab\there"):
            params = list(old.params())
            params[0] = bad
            self.pool_.send_notify(params)
        self.assertEventually(lambda: self.miner_.count(r"^\[job\] malformed/invalid notify, skipped$") == 4,
                              "each refused", timeout=10)
        mark = len(self.pool_.shares())
        self.assertEventually(lambda: len(self.pool_.shares()) >= mark + 2, "mining goes on", timeout=30)
        self.assertTrue(all(s.job_id == old.job_id for s in self.pool_.shares()))
        self.finish()

    def test_ntime_of_the_wrong_length_refuses_the_job(self):
        old = self.pool_.current_job()
        for ntime in ("65a1b2", "65a1b2c3d4"):
            params = list(old.params())
            params[0], params[7] = "nt" + ntime, ntime
            self.pool_.send_notify(params)
        self.assertEventually(lambda: self.miner_.count(r"^\[job\] malformed/invalid notify, skipped$") == 2,
                              "both refused", timeout=10)
        self.finish()

    def test_identical_job_sent_again_gives_no_duplicate(self):
        for _ in range(5):
            self.pool_.resend_job()
        self.assertEventually(lambda: self.miner_.count(r"^\[job\] id=\S+ sent again unchanged; mining on$") == 5,
                              "each resend noticed", timeout=10)
        mark = len(self.pool_.shares())
        self.assertEventually(lambda: len(self.pool_.shares()) >= mark + 10, "more shares", timeout=30)
        self.assertEqual(self.pool_.stats.duplicate, 0)
        self.finish()

    def test_difficulties_that_are_no_number_are_ignored_with_a_message(self):
        for raw in (b"1e400", b"0", b'"8"', b"NaN", b"Infinity"):
            self.pool_.send_raw(b'{"id":null,"method":"mining.set_difficulty","params":[' + raw + b"]}\n")
        ignored = (r"^\[diff\] (mining\.set_difficulty ignored: the difficulty must be a finite number above 0|"
                   r"malformed mining\.set_difficulty line, ignored)$")
        self.assertEventually(lambda: self.miner_.count(ignored) == 5, "each ignored with a line", timeout=10)
        mark = len(self.pool_.shares())
        self.assertEventually(lambda: len(self.pool_.shares()) >= mark + 2, "shares at the old target", timeout=30)
        self.assertTrue(all(s.difficulty == 0.0005 for s in self.pool_.shares()))
        self.finish()

    def test_a_difficulty_no_hash_can_meet_is_said_once_and_mining_goes_on(self):
        """1e300 makes the share target 0: one warning, no share, the workers
        hash on; a difficulty that can be met brings the shares back."""
        self.pool_.send_set_difficulty(1e300)
        self.pool_.send_set_difficulty(1e300)
        warn = r"^\[warn\] no share can meet difficulty 1e\+300 \(its target is 0\): "
        self.assertLine(self.miner_, warn, timeout=10)
        self.assertEventually(lambda: self.miner_.count(r"^\[diff\] share difficulty -> 1") == 2,
                              "both difficulties taken", timeout=10)
        time.sleep(1)  # shares found before the change may still be on their way
        mark = len(self.pool_.shares())
        start = len(self.miner_.lines())
        self.assertLine(self.miner_, r"^\[stats\] hashrate=[1-9]", timeout=15, start=start)
        self.assertEqual(len(self.pool_.shares()), mark, "a share went out at a target of 0")
        self.assertEqual(self.miner_.count(warn), 1, "said once")
        self.pool_.send_set_difficulty(0.0005)
        self.assertEventually(lambda: len(self.pool_.shares()) >= mark + 2, "shares again", timeout=30)
        self.assertStopsFast(self.miner_)
        # A share found at 0.0005 just before the miner read the change may
        # reach the pool after it: the pool then judges it at 1e300. Every
        # other share verifies, those after the change all of them.
        shares = self.pool_.shares()
        raced = [(s.verdict, s.reason) for s in shares[:mark] if s.verdict != "accepted"]
        self.assertTrue(all(verdict == "low_difficulty" for verdict, _ in raced), raced)
        self.assertTrue(all(s.verdict == "accepted" for s in shares[mark:]),
                        [(s.verdict, s.reason) for s in shares[mark:] if s.verdict != "accepted"])

if __name__ == "__main__":
    unittest.main()
