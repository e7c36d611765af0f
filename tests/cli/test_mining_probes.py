"""Mining probes: --engine-check, --nonce-test and --benchmark.

The expected digests are computed here with hashlib from the test job's
fields, independently of the miner's header code.
"""
import hashlib
import re
import struct
import unittest

from clitest import CliTestCase, run

PREVHASH = bytes.fromhex("8e54dd18b404a2cc591f105d736612e283173725cf41e19032f945fc4e883de7")
COINB1 = bytes.fromhex("01000000010000000000000000000000000000000000000000000000000000000000000000ffffffff1352")
COINB2 = bytes.fromhex(
    "2f566f726e4d696e652fffffffff0200f2052a01000000160014ddf9d03b03ab93e9f0768d434825656f141275ad"
    "0000000000000000266a24aa21a9ede2f61c3f71d1defd3fa999dfa36953755c690689799962b48bebd836974e8cf9"
    "00000000")


def dsha(b):
    return hashlib.sha256(hashlib.sha256(b).digest()).digest()


def header(version, prevhash, coinbase, ntime, nbits, nonce):
    prev = b"".join(prevhash[i:i + 4][::-1] for i in range(0, 32, 4))
    return (struct.pack("<I", version) + prev + dsha(coinbase) + ntime[::-1] +
            struct.pack("<I", nbits) + struct.pack("<I", nonce))


def test_job_header(nonce, ntime=bytes([0x52, 0x1F, 0x0C, 0x6B]), en2=bytes(4)):
    coinbase = COINB1 + bytes(4) + en2 + COINB2
    return header(1, PREVHASH, coinbase, ntime, 0x207FFFFF, nonce)


class EngineCheck(CliTestCase):
    def test_five_matches_and_ok(self):
        lines = []
        for nonce in (0xA1100000, 0xA1101EEF, 0xA1103DDE, 0xA1105CCD):
            d = dsha(test_job_header(nonce)).hex()
            lines.append(f"engine-check nonce={nonce:08x} ref={d} fast={d} MATCH")
        zero = dsha(header(0, bytes(32), bytes(8), bytes(4), 0, 0)).hex()
        lines.append(f"engine-check zero-header okz=1 fast={zero} ref={zero} MATCH")
        lines.append("engine-check OK")
        self.assertRun(run("--engine-check"), 0, ("\n".join(lines) + "\n").encode())


class NonceTest(CliTestCase):
    def test_rollover_and_partition_lines(self):
        lines = []
        for en2_len in (1, 2, 3, 4):
            def digest(counter, nonce):
                en2 = counter.to_bytes(4, "little")[:en2_len]
                coinbase = COINB1 + bytes(4) + en2 + COINB2
                return dsha(header(1, PREVHASH, coinbase, bytes(4), 0x207FFFFF, nonce)).hex()
            lines.append(f"NONCEWRAP en2_len={en2_len} before={digest(0, 0xFFFFFFFF)} "
                         f"after={digest(1, 0)} differs=1")
        for n in (1, 2, 3, 4, 5, 7, 8, 16, 17, 32, 64, 255):
            lines.append(f"DISJOINT threads={n} overlap=0 monotonic=1")
        lines.append("nonce-test OK")
        self.assertRun(run("--nonce-test"), 0, ("\n".join(lines) + "\n").encode())


class KernelCheck(CliTestCase):
    def test_every_runnable_kernel_matches(self):
        r = run("--kernel-check")
        self.assertEqual((r.status, r.stderr), (0, b""), r)
        lines = r.stdout.decode().splitlines()
        self.assertEqual(lines[-1], "kernel-check OK")
        self.assertGreaterEqual(len(lines), 2, "at least the portable kernel")
        for line in lines[:-1]:
            self.assertRegex(line, r"^kernel (avx512|shani|avx2|sse2|armv8|neon|scalar) lanes=\d+ MATCH$")
        self.assertEqual(lines[-2], "kernel scalar lanes=1 MATCH", "the portable kernel runs everywhere")


class EngineNames(CliTestCase):
    def test_every_runnable_engine_benchmarks(self):
        names = ["fast", "evp", "ref"] + [line.split()[1] for line in
                                          run("--kernel-check").stdout.decode().splitlines()[:-1]]
        for name in names:
            with self.subTest(engine=name):
                r = run("--benchmark", "--seconds", "0", "--engine", name)
                self.assertEqual(r.status, 0, r)
                self.assertRegex(r.stderr, SUMMARY)
                self.assertIsNotNone(BENCH_LINE.match(r.stdout), r)


BENCH_LINE = re.compile(rb"^benchmark: threads=(\d+) hashes=(\d+) seconds=(\d+\.\d) hashrate=(\d+\.\d) H/s\n$")
# The benchmark's only standard-error line: the run summary.
SUMMARY = re.compile(rb"^\[summary\] ran \d+s: shares accepted 0, rejected 0, stale 0, duplicate 0; blocks 0; "
                     rb"average \d+\.\d\d [kMGTP]?H/s\n$")


class Benchmark(CliTestCase):
    def test_zero_seconds_reports_over_one_second(self):
        r = run("--benchmark", "--seconds", "0")
        self.assertEqual(r.status, 0, r)
        self.assertRegex(r.stderr, SUMMARY)
        m = BENCH_LINE.match(r.stdout)
        self.assertIsNotNone(m, r)
        self.assertEqual(m.group(1), b"1")
        self.assertEqual(m.group(3), b"1.0")

    def test_two_second_runs_on_both_engines(self):
        for engine in ("fast", "ref"):
            with self.subTest(engine=engine):
                r = run("--benchmark", "--threads", "2", "--seconds", "2", "--engine", engine, timeout=30)
                self.assertEqual(r.status, 0, r)
                self.assertRegex(r.stderr, SUMMARY)
                m = BENCH_LINE.match(r.stdout)
                self.assertIsNotNone(m, r)
                threads, hashes, seconds, rate = m.groups()
                self.assertEqual(threads, b"2")
                self.assertGreater(int(hashes), 0)
                self.assertGreater(float(rate), 0.0)
                self.assertAlmostEqual(float(rate), int(hashes) / float(seconds), delta=0.1)

    def test_benchmark_wins_over_wizard(self):
        r = run("--wizard", "--benchmark", "--seconds", "0")
        self.assertEqual(r.status, 0, r)
        self.assertIsNotNone(BENCH_LINE.match(r.stdout), r)


if __name__ == "__main__":
    unittest.main()
