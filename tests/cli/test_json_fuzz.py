"""--json-fuzz-file: the corpus format, its end conditions and the exact lines.

Corpora are built here in a temporary directory and named by a relative path,
so the output does not depend on where the directory is.
"""
import pathlib
import struct
import tempfile
import unittest

from clitest import CliTestCase, run


def record(payload):
    """One corpus case: a 4-byte little-endian length, then the bytes."""
    return struct.pack("<I", len(payload)) + payload


def length_only(length):
    return struct.pack("<I", length)


NOTIFY = (b'{"id":null,"method":"mining.notify","params":["4f1a","' + b"00" * 32 +
          b'","0100","ffff",[],"20000000","1d00ffff","65a1b2c3",true]}\n')


class JsonFuzzFileTest(CliTestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.dir = pathlib.Path(self._tmp.name)

    def tearDown(self):
        self._tmp.cleanup()

    def run_corpus(self, data):
        (self.dir / "corpus.bin").write_bytes(data)
        return run("--json-fuzz-file", "corpus.bin", cwd=self.dir)

    def test_empty_corpus_processes_nothing(self):
        self.assertGolden(self.run_corpus(b""), "json_fuzz_empty", 0)

    def test_zero_length_case_is_a_case(self):
        self.assertGolden(self.run_corpus(record(b"")), "json_fuzz_zero_length", 0)

    def test_mixed_cases_and_short_tail(self):
        # Fewer than 4 bytes after the last case end the corpus like its end.
        corpus = b"".join([
            record(NOTIFY),
            record(b'{"id":100,"result":null,"error":[21,"Stale share",null]}'),
            record(b"\xff\x00garbage{"),
            record(b"[" * 300 + b"]" * 300),
            record(b'"\\uD83D\\uDE00\\u12G4"'),
        ]) + b"\x01\x02\x03"
        self.assertGolden(self.run_corpus(corpus), "json_fuzz_mixed", 0)

    def test_truncated_record_stops_at_its_case(self):
        corpus = record(b"[1]") + length_only(10) + b"abc"
        self.assertGolden(self.run_corpus(corpus), "json_fuzz_truncated", 0)

    def test_bogus_length_stops_the_file(self):
        corpus = record(b"{}") + length_only(67108865) + record(b"[]")
        self.assertGolden(self.run_corpus(corpus), "json_fuzz_bogus_length", 0)

    def test_largest_length_is_read_not_refused(self):
        # 64 MiB exactly is a legal length: the buffer is allocated and the
        # missing bytes are reported as a truncated corpus.
        corpus = length_only(67108864) + b"[]"
        self.assertGolden(self.run_corpus(corpus), "json_fuzz_largest_length", 0)

    def test_missing_file(self):
        result = run("--json-fuzz-file", "no-such-corpus.bin", cwd=self.dir)
        self.assertGolden(result, "json_fuzz_missing", 1)


if __name__ == "__main__":
    unittest.main()
