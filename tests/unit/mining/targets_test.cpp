// Target arithmetic: shifts, difficulty and compact conversions, the digest
// comparison and the hex helpers.
#include "mining/targets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "mining/hex.h"

namespace mining {
namespace {

std::string be_hex(const u256& v) {
  char out[65];
  u256_be_hex(v, out);
  return out;
}

u256 from_limbs(uint64_t l3, uint64_t l2, uint64_t l1, uint64_t l0) {
  u256 v;
  v.limb = {l0, l1, l2, l3};
  return v;
}

// Digest bytes of a number (little-endian, as target_le reads them).
Digest digest_of(const u256& v) {
  Digest d{};
  for (int i = 0; i < 32; ++i) d[i] = static_cast<uint8_t>(v.limb[i / 8] >> (8 * (i % 8)));
  return d;
}

struct ShiftCase {
  u256 src;
  int shift;
  u256 want;
};

class ShiftTest : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ShiftTest, MatchesExpectedLimbs) {
  const ShiftCase& c = GetParam();
  u256 got;
  shift_u256(got, c.src, c.shift);
  EXPECT_EQ(be_hex(got), be_hex(c.want)) << "shift " << c.shift << " of " << be_hex(c.src);
  u256 in_place = c.src;
  shift_u256(in_place, in_place, c.shift);
  EXPECT_EQ(be_hex(in_place), be_hex(c.want)) << "in-place shift " << c.shift;
}

const u256 kOne = from_limbs(0, 0, 0, 1);
const u256 kTop = from_limbs(0x8000000000000000ull, 0, 0, 0);
const u256 kPattern = from_limbs(0x0123456789abcdefull, 0xfedcba9876543210ull, 0x1111111111111111ull,
                                 0xf0f0f0f0f0f0f0f0ull);

INSTANTIATE_TEST_SUITE_P(
    Shifts, ShiftTest,
    ::testing::Values(
        ShiftCase{kPattern, 0, kPattern},
        ShiftCase{kOne, -1, from_limbs(0, 0, 0, 2)},
        ShiftCase{kOne, -63, from_limbs(0, 0, 0, 0x8000000000000000ull)},
        ShiftCase{kOne, -64, from_limbs(0, 0, 1, 0)},          // whole limb
        ShiftCase{kOne, -65, from_limbs(0, 0, 2, 0)},          // crosses a limb boundary
        ShiftCase{kOne, -255, kTop},
        ShiftCase{kOne, -256, u256{}},                         // past bit 255
        ShiftCase{kTop, 255, kOne},
        ShiftCase{kTop, 256, u256{}},
        ShiftCase{kTop, 1, from_limbs(0x4000000000000000ull, 0, 0, 0)},
        ShiftCase{kTop, 64, from_limbs(0, 0x8000000000000000ull, 0, 0)},
        ShiftCase{from_limbs(0, 0, 1, 0), 1, from_limbs(0, 0, 0, 0x8000000000000000ull)},
        ShiftCase{kPattern, 4,
                  from_limbs(0x00123456789abcdeull, 0xffedcba987654321ull, 0x0111111111111111ull,
                             0x1f0f0f0f0f0f0f0full)},
        ShiftCase{kPattern, -4,
                  from_limbs(0x123456789abcdeffull, 0xedcba98765432101ull, 0x111111111111111full,
                             0x0f0f0f0f0f0f0f00ull)},
        ShiftCase{kPattern, 130, from_limbs(0, 0, 0x0048d159e26af37bull, 0xffb72ea61d950c84ull)},
        ShiftCase{kPattern, -300, u256{}}));

struct DiffCase {
  double difficulty;
  const char* want;
};

class DiffTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(DiffTest, TargetFromDifficulty) {
  u256 t;
  target_from_diff(t, GetParam().difficulty);
  EXPECT_EQ(be_hex(t), GetParam().want) << "difficulty " << GetParam().difficulty;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
const char kDiff1[] = "00000000ffff0000000000000000000000000000000000000000000000000000";
const char kZero[] = "0000000000000000000000000000000000000000000000000000000000000000";
const char kAllOnes[] = "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff";

INSTANTIATE_TEST_SUITE_P(
    TargetTestCases, DiffTest,
    ::testing::Values(
        DiffCase{1.0, kDiff1},
        DiffCase{0.0001, "0000270fd8f00000000000000000000000000000000000000000000000000000"},
        DiffCase{1e-6, "000f4230bdc00000000000000000000000000000000000000000000000000000"},
        DiffCase{1e6, "00000000000010c6e6d9be4cd700000000000000000000000000000000000000"},
        DiffCase{0.0, kDiff1}, DiffCase{-1.0, kDiff1}, DiffCase{-0.0001, kDiff1},
        DiffCase{kInf, kZero}, DiffCase{-kInf, kDiff1},
        DiffCase{std::numeric_limits<double>::quiet_NaN(), kDiff1},
        DiffCase{1e-300, kAllOnes}, DiffCase{1e300, kZero},
        // 2^-32: the quotient 0xFFFF * 2^240 still fits below 2^256.
        DiffCase{0x1p-32, "ffff000000000000000000000000000000000000000000000000000000000000"},
        // A quotient just below 1 gives zero; exactly 1 gives one.
        DiffCase{0xFFFFp208, "0000000000000000000000000000000000000000000000000000000000000001"},
        DiffCase{0xFFFFp209, kZero}));

struct CompactCase {
  uint32_t nbits;
  const char* want;
};

class CompactTest : public ::testing::TestWithParam<CompactCase> {};

TEST_P(CompactTest, TargetFromCompact) {
  u256 t;
  target_from_compact(t, GetParam().nbits);
  EXPECT_EQ(be_hex(t), GetParam().want) << std::hex << "nbits 0x" << GetParam().nbits;
}

std::string zeros(int n) { return std::string(n, '0'); }

// Keeps the string literals alive for the parameter table.
const std::string kCompactWant[] = {
    "7fffff" + zeros(58),   "00000fffff" + zeros(54), "0000000fffff" + zeros(52),
    zeros(58) + "7fffff",   "01ffff" + zeros(58),     "0000000000000fffff" + zeros(46),
    zeros(62) + "7f",       "ff" + zeros(62),         "ffff" + zeros(60),
    zeros(56) + "7fffff00", zeros(64),                zeros(58) + "7fffff",
};

INSTANTIATE_TEST_SUITE_P(
    CompactValues, CompactTest,
    ::testing::Values(CompactCase{0x207fffff, kCompactWant[0].c_str()},
                      CompactCase{0x1e0fffff, kCompactWant[1].c_str()},
                      CompactCase{0x1d0fffff, kCompactWant[2].c_str()},
                      CompactCase{0x037fffff, kCompactWant[3].c_str()},
                      CompactCase{0x000fffff, kCompactWant[10].c_str()},
                      CompactCase{0x00000000, kCompactWant[10].c_str()},
                      CompactCase{0x2001ffff, kCompactWant[4].c_str()},
                      CompactCase{0x1a0fffff, kCompactWant[5].c_str()},
                      CompactCase{0x00ffffff, kCompactWant[10].c_str()},
                      CompactCase{0x80ffffff, kCompactWant[10].c_str()},  // exponent 128
                      CompactCase{0x01ffffff, kCompactWant[6].c_str()},
                      CompactCase{0x0001ffff, kCompactWant[10].c_str()},
                      CompactCase{0x22ffffff, kCompactWant[7].c_str()},   // low 8 bits only
                      CompactCase{0x21ffffff, kCompactWant[8].c_str()},   // low 16 bits only
                      CompactCase{0x230fffff, kCompactWant[10].c_str()},  // shift of 256
                      CompactCase{0x047fffff, kCompactWant[9].c_str()},
                      CompactCase{0x03ffffff, kCompactWant[11].c_str()},  // bit 23 is no sign
                      CompactCase{0x1d800000, kCompactWant[10].c_str()}));  // zero mantissa

TEST(TargetLe, BoundaryAroundTarget) {
  const u256 t = diff1_target();
  u256 below = t, above = t;
  below.limb[3] -= 1;
  below.limb[2] = below.limb[1] = below.limb[0] = ~0ull;  // t - 1
  above.limb[0] = 1;                                      // t + 1
  EXPECT_EQ(target_le(digest_of(t), t), 1) << "a digest equal to the target meets it";
  EXPECT_EQ(target_le(digest_of(below), t), 1);
  EXPECT_EQ(target_le(digest_of(above), t), 0);
  EXPECT_EQ(target_le(digest_of(u256{}), u256{}), 1);
  // A digest that differs only in its least significant byte decides there.
  Digest d = digest_of(t);
  d[0] = 1;
  EXPECT_EQ(target_le(d, t), 0);
}

TEST(TargetLe, ReadsDigestLittleEndian) {
  // Byte 31 is the most significant: a digest whose last byte is set is huge.
  Digest d{};
  d[31] = 1;
  EXPECT_EQ(target_le(d, diff1_target()), 0);
  Digest e{};
  e[0] = 0xff;
  EXPECT_EQ(target_le(e, diff1_target()), 1);
}

TEST(Hex, ToHexAndBeHexPrintOppositeByteOrder) {
  const u256 v = kPattern;
  const Digest bytes = digest_of(v);
  char le[65], be[65];
  to_hex(bytes.data(), le);
  u256_be_hex(v, be);
  std::string reversed;
  for (int i = 62; i >= 0; i -= 2) reversed += std::string(le + i, 2);
  EXPECT_EQ(reversed, be);
}

TEST(Hex, FromHexDecodesBothCasesAndStopsAtBadDigit) {
  uint8_t out[2] = {0x11, 0x22};
  EXPECT_EQ(from_hex("AbCd", out, 2), 0);
  EXPECT_EQ(out[0], 0xAB);
  EXPECT_EQ(out[1], 0xCD);

  uint8_t partial[3] = {0x11, 0x22, 0x33};
  EXPECT_EQ(from_hex("00ff0g", partial, 3), -1);
  EXPECT_EQ(partial[0], 0x00);
  EXPECT_EQ(partial[1], 0xff);
  EXPECT_EQ(partial[2], 0x33) << "the byte holding the bad digit is not written";

  uint8_t untouched = 0x5a;
  EXPECT_EQ(from_hex("0g", &untouched, 1), -1);
  EXPECT_EQ(untouched, 0x5a);
  EXPECT_EQ(from_hex("", &untouched, 0), 0);
}

}  // namespace
}  // namespace mining
