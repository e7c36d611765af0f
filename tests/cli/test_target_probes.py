"""Target probes: --diff-target, --compact-test, --target-test.

The expected --target-test lines are computed here independently with
Python's IEEE doubles (same operations, same order) and exact integers. The
RAND lines' e^x is the correctly rounded one, from 60-digit decimal
arithmetic (not the C library's exp, which is off by one double for some of
these inputs): every build must print exactly these bytes.
"""
import decimal
import math
import unittest

from clitest import CliTestCase, golden, run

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


def rounded_exp(x):
    """e^x rounded correctly to a double: 60 significant digits, then the
    one correctly rounded conversion of that decimal to binary."""
    with decimal.localcontext() as context:
        context.prec = 60
        return float(decimal.Decimal(x).exp())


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
        d = rounded_exp(x)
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
            self.assertEqual(g, w, f"line {i + 1}")

    def test_diff_target_values(self):
        # Every form the C library's strtod reads, as the program reads them
        # itself on every build: decimal, exponent, hexadecimal, inf,
        # infinity and nan in any case, and the longest prefix of the text.
        inf, nan = math.inf, math.nan
        for arg, value in [("1e6", 1e6), ("1", 1.0), ("0.5", 0.5), ("abc", 0.0), ("-3", -3.0),
                           ("1e-300", 1e-300), ("2.5x", 2.5), ("  +4", 4.0), (".25", 0.25), ("7.", 7.0),
                           ("1e", 1.0), ("1e+", 1.0), ("2E2", 200.0), ("1e400", inf), ("1e-400", 0.0),
                           ("inf", inf), ("infinity", inf), ("INF", inf), ("InFiNiTy", inf), ("infinit", inf),
                           ("-inf", -inf), ("nan", nan), ("NaN", nan), ("nan(0x1)", nan),
                           ("0x10", 16.0), ("0X1.8p1", 3.0), ("0x.8", 0.5), ("0x", 0.0), ("0xg", 0.0),
                           ("0x1p-1074", 5e-324), ("0.1", 0.1), ("3.0000000000000003", 3.0000000000000004),
                           ("2.2250738585072011e-308", 2.225073858507201e-308)]:
            with self.subTest(arg=arg):
                self.assertRun(run("--diff-target", arg), 0,
                               (hex64(target_from_diff(value)) + "\n").encode())

    def test_diff_target_of_infinity_is_the_zero_target(self):
        for arg in ["inf", "infinity", "INFINITY", "+Inf"]:
            with self.subTest(arg=arg):
                self.assertRun(run("--diff-target", arg), 0, b"0" * 64 + b"\n")

    def test_diff_target_of_a_million(self):
        self.assertRun(run("--diff-target", "1e6"), 0,
                       b"00000000000010c6e6d9be4cd7" + b"0" * 38 + b"\n")


if __name__ == "__main__":
    unittest.main()
