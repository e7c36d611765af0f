"""Target probes: --diff-target, --compact-test, --target-test.

The expected --target-test lines are computed here independently with
Python's IEEE doubles (same operations, same order) and exact integers. The
RAND lines take exp() from the C library; Windows' runtime rounds it
differently from glibc's in the last bit for some inputs, so for a Windows
binary a RAND line may carry the neighbouring double, and its target must
then be exactly the one of the value printed.
"""
import math
import unittest

from clitest import WINDOWS, CliTestCase, golden, run

DIFF1 = 0xFFFF << 208


def target_from_diff(d):
    if not d > 0:
        return DIFF1
    q = float(DIFF1) / d
    if q <= 0:
        return 0
    if q >= 2.0 ** 256:
        return (1 << 256) - 1
    return int(q)


def hex64(v):
    return "%064x" % v


def expected_target_test():
    lines = []
    cases = [("d1", 1.0, 0), ("d0.0001", 0.0001, 0), ("d1e-6", 1e-6, 0), ("d1e6", 1e6, 0),
             ("dzero", 0.0, 1), ("dneg", -1.0, 2), ("dnegtiny", -0.0001, 2),
             ("dposinf", math.inf, 3), ("dneginf", -math.inf, 4), ("dnan", math.nan, 5),
             ("doverflow", 1e-300, 6), ("dunderflow", 1e300, 7)]
    for name, d, code in cases:
        lines.append("DIFF %s %.17g %d %s" % (name, d, code, hex64(target_from_diff(d))))
    state = 0xA1CE5EED
    for _ in range(5000):
        state = (state * 1103515245 + 12345) % 2 ** 32
        u = state >> 8
        x = u * 5.960464477539063e-08 * 35.996220335882526 - 13.815510557964274
        d = math.exp(x)
        lines.append("RAND %.17g %s" % (d, hex64(target_from_diff(d))))
    for line in golden("compact_test", "stdout").decode().splitlines():
        lines.append("COMPACT " + line)
    lines += ["BOUNDARY below 1", "BOUNDARY equal 1", "BOUNDARY above 0", "target-test OK"]
    return ("\n".join(lines) + "\n").encode()


class TargetProbes(CliTestCase):
    def test_compact_table(self):
        self.assertGolden(run("--compact-test"), "compact_test", 0)

    def test_target_test_all_sections(self):
        r = run("--target-test")
        self.assertEqual(r.status, 0)
        self.assertEqual(r.stderr, b"")
        want = expected_target_test().split(b"\n")
        got = r.stdout.split(b"\n")
        self.assertEqual(len(got), len(want))
        for i, (g, w) in enumerate(zip(got, want)):
            if WINDOWS and g != w and w.startswith(b"RAND "):
                self.assertRandLineWithinAnUlp(g, w, i + 1)
                continue
            self.assertEqual(g, w, f"line {i + 1}")

    def assertRandLineWithinAnUlp(self, got, want, number):
        """A RAND line whose exp() is one double away from glibc's, and whose
        target is the target of the value it prints."""
        fields = got.decode().split(" ")
        self.assertEqual(len(fields), 3, f"line {number}: {got!r}")
        d = float(fields[1])
        expected_d = float(want.decode().split(" ")[1])
        self.assertIn(d, (math.nextafter(expected_d, math.inf), math.nextafter(expected_d, -math.inf)),
                      f"line {number}: {got!r} against {want!r}")
        self.assertEqual(got.decode(), "RAND %.17g %s" % (d, hex64(target_from_diff(d))), f"line {number}")

    def test_diff_target_values(self):
        for arg, value in [("1e6", 1e6), ("1", 1.0), ("0.5", 0.5), ("abc", 0.0), ("-3", -3.0),
                           ("1e-300", 1e-300), ("2.5x", 2.5)]:
            with self.subTest(arg=arg):
                self.assertRun(run("--diff-target", arg), 0,
                               (hex64(target_from_diff(value)) + "\n").encode())

    def test_diff_target_of_a_million(self):
        self.assertRun(run("--diff-target", "1e6"), 0,
                       b"00000000000010c6e6d9be4cd7" + b"0" * 38 + b"\n")


if __name__ == "__main__":
    unittest.main()
