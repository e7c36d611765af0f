"""Hashing probes: --selftest, the hex payload commands and --header-test.

Expected digests come from hashlib, independently of the miner.
"""
import hashlib
import os
import tempfile
import unittest

from clitest import CliTestCase, HERE, run

ZERO_HEADER_DSHA = "4be7570e8f70eb093640c8468274ba759745a7aa2b7d25ab1e0421b259845014"


def sha(data):
    return hashlib.sha256(data).hexdigest()


def dsha(data):
    return hashlib.sha256(hashlib.sha256(data).digest()).hexdigest()


class Selftest(CliTestCase):
    def test_selftest_prints_two_lines_and_passes(self):
        self.assertRun(run("--selftest"), 0,
                       b"dsha(80 zero header bytes) = " + ZERO_HEADER_DSHA.encode() +
                       b"  (loose-target-pass=0)\nselftest OK\n")


class HexLiterals(CliTestCase):
    def test_valid_payloads(self):
        cases = [
            ("--test-hex", "", sha(b"")),
            ("--test-hex", "00 01", sha(b"\x00\x01")),
            ("--test-hex", "AbCd", sha(b"\xab\xcd")),
            ("--test-hex", "\t61\n62\r63 ", sha(b"abc")),
            ("--test-dsha", "00" * 80, ZERO_HEADER_DSHA),
            ("--test-dsha", "", dsha(b"")),
        ]
        for cmd, arg, digest in cases:
            with self.subTest(cmd=cmd, arg=arg):
                self.assertRun(run(cmd, arg), 0, (digest + "\n").encode())

    def test_refused_payloads(self):
        cases = [
            ("abc", b"hex length 3 is odd\n"),
            ("0g", b"invalid hex at pos 0\n"),
            ("g0", b"invalid hex at pos 0\n"),
            ("00 0g", b"invalid hex at pos 2\n"),
            ("00\x0b00", b"hex length 5 is odd\n"),  # vertical tab is not white space here
            ("0000\x0c0", b"invalid hex at pos 4\n"),  # form feed is kept too
        ]
        for arg, err in cases:
            for cmd in ("--test-hex", "--test-dsha"):
                with self.subTest(cmd=cmd, arg=arg):
                    self.assertRun(run(cmd, arg), 2, b"", err)

class HexFiles(CliTestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, data):
        path = os.path.join(self.dir.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_file_spread_over_lines_decodes_as_one_payload(self):
        path = self.write("multi.hex", b"6162\n63\r\n  \t\n")
        self.assertRun(run("--test-hexfile", path), 0, (sha(b"abc") + "\n").encode())
        self.assertRun(run("--test-dshafile", path), 0, (dsha(b"abc") + "\n").encode())

    def test_empty_file_hashes_nothing(self):
        path = self.write("empty.hex", b"")
        self.assertRun(run("--test-hexfile", path), 0, (sha(b"") + "\n").encode())

    def test_missing_file(self):
        path = os.path.join(self.dir.name, "nope.hex")
        self.assertRun(run("--test-hexfile", path), 2, b"", f"cannot open hex file: {path}\n".encode())

    def test_invalid_digit_in_file(self):
        path = self.write("bad.hex", b"00\n00\nzz\n")
        self.assertRun(run("--test-dshafile", path), 2, b"", b"invalid hex at pos 4\n")

    def test_payload_size_limits(self):
        # The largest accepted payload is 8,388,608 hex characters; oddness is checked first.
        # (Linux caps one argument at 128 KiB, so the limits are exercised through a file.)
        limit = 8388608
        cases = [(limit, 0, (sha(bytes(limit // 2)) + "\n").encode(), b""),
                 (limit + 1, 2, b"", b"hex length 8388609 is odd\n"),
                 (limit + 2, 2, b"", b"hex payload too large (8388610 chars)\n")]
        for size, status, out, err in cases:
            with self.subTest(size=size):
                path = self.write("limit.hex", b"0" * size)
                self.assertRun(run("--test-hexfile", path), status, out, err)

    def test_file_over_16_mib_is_refused_not_cut(self):
        size = 16 * 1024 * 1024 + 2
        path = self.write("big.hex", b"0" * size)
        r = run("--test-hexfile", path)
        self.assertEqual(r.status, 2, r)
        self.assertEqual(r.stdout, b"")
        self.assertEqual(r.stderr, f"hex file too large: {path} ({size} bytes, at most 16777216)\n".encode())

    def test_file_at_16_mib_of_whitespace_is_read_whole(self):
        # 16 MiB of blanks around one byte of hex: the whole buffer is usable.
        data = b" " * (16 * 1024 * 1024 - 2) + b"61"
        path = self.write("edge.hex", data)
        self.assertRun(run("--test-hexfile", path), 0, (sha(b"a") + "\n").encode())


class HeaderTest(CliTestCase):
    def test_fixture_of_valid_and_invalid_lines(self):
        fixture = (HERE / "fixtures" / "header_test.in").read_bytes()
        headers = []
        for line in fixture.split(b"\n"):
            digits = bytes(c for c in line if c not in b"\t\r ")
            if len(digits) == 160:
                try:
                    headers.append(bytes.fromhex(digits.decode()))
                except ValueError:
                    pass
        self.assertEqual(len(headers), 3, "fixture holds three valid headers")
        want = b"".join(f"fast={dsha(h)} ref={dsha(h)}\n".encode() for h in headers)
        self.assertRun(run("--header-test", stdin=fixture), 0, want, b"header-test: 3 headers\n")

    def test_empty_input(self):
        self.assertRun(run("--header-test", stdin=b""), 0, b"", b"header-test: 0 headers\n")

    def test_overlong_line_arrives_in_pieces(self):
        # 511 characters of a line are one piece; the 160 hex digits after them are another.
        header = bytes(range(80))
        line = b" " * 511 + header.hex().encode() + b"\n"
        self.assertRun(run("--header-test", stdin=line), 0,
                       f"fast={dsha(header)} ref={dsha(header)}\n".encode(), b"header-test: 1 headers\n")


if __name__ == "__main__":
    unittest.main()
