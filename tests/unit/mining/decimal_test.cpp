// The decimal reader: the forms the C library's strtod reads, each rounded
// correctly (the expected values are hexadecimal literals, exact), and where
// the number ends. Where the C library is glibc, whose strtod rounds
// correctly, random texts are checked against it too.
#include "mining/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace mining {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct ReadCase {
  const char* text;
  double expected;
  int length;  // characters that are the number
};

const ReadCase kCases[] = {
    {"0", 0.0, 1},
    {"1", 1.0, 1},
    {"-2.5", -2.5, 4},
    {"+.5", 0.5, 3},
    {"7.", 7.0, 2},
    {"  \t\n12", 12.0, 6},
    {"0.1", 0x1.999999999999ap-4, 3},
    {"1e6", 1e6, 3},
    {"1E-2", 0x1.47ae147ae147bp-7, 4},
    {"1e", 1.0, 1},      // no exponent digits: the e is not part of it
    {"1e+", 1.0, 1},
    {"2.5x", 2.5, 3},
    {"1.2.3", 1.2, 3},
    {"", 0.0, 0},
    {"abc", 0.0, 0},
    {"-", 0.0, 0},
    {".", 0.0, 0},
    {"+e5", 0.0, 0},
    // Ties and near-ties: the half-way point between 1 and the next double,
    // just above it, and the same for a long run of digits.
    {"1.00000000000000011102230246251565404236316680908203125", 1.0, 55},
    {"1.00000000000000011102230246251565404236316680908203126", 0x1.0000000000001p+0, 55},
    {"9007199254740993", 0x1p+53, 16},
    {"9007199254740995", 0x1.0000000000002p+53, 16},
    {"3.0000000000000003", 0x1.8000000000001p+1, 18},
    // The ends of the range: the largest double, the first text that rounds
    // to infinity, the smallest normal and subnormal doubles, and below.
    {"1.7976931348623157e308", 0x1.fffffffffffffp+1023, 22},
    {"1.7976931348623159e308", kInf, 22},
    {"1e400", kInf, 5},
    {"2.2250738585072014e-308", 0x1p-1022, 23},
    {"2.2250738585072011e-308", 0x0.fffffffffffffp-1022, 23},
    {"4.9406564584124654e-324", 0x0.0000000000001p-1022, 23},
    {"2.4703282292062328e-324", 0x0.0000000000001p-1022, 23},  // above half the smallest
    {"2.4703282292062327e-324", 0.0, 23},                      // below it
    {"1e-400", 0.0, 6},
    {"0.000000000000000000000000000000000000000001e42", 1.0, 47},
    {"1000000000000000000000000000000000000000000e-43", 0.1, 47},
    {"1e99999999999999999999", kInf, 22},
    {"1e-99999999999999999999", 0.0, 23},
    // Hexadecimal floats.
    {"0x10", 16.0, 4},
    {"0X1.8p1", 3.0, 7},
    {"0x.8", 0.5, 4},
    {"-0x1p-1074", -0x0.0000000000001p-1022, 10},
    {"0x1.fffffffffffff8p0", 2.0, 20},  // a tie, to even
    {"0x1.fffffffffffff7p0", 0x1.fffffffffffffp+0, 20},
    {"0x1p", 1.0, 3},
    {"0x", 0.0, 1},  // the 0 alone
    {"0xg", 0.0, 1},
    {"0x1p99999", kInf, 9},
    // Infinity in any case; a partial "infinity" reads as inf.
    {"inf", kInf, 3},
    {"INF", kInf, 3},
    {"-Infinity", -kInf, 9},
    {"infinit", kInf, 3},
    {"in", 0.0, 0},
};

TEST(ReadDecimal, ReadsEachFormToTheCorrectlyRoundedDouble) {
  for (const ReadCase& c : kCases) {
    const char* end = nullptr;
    const double got = read_decimal(c.text, &end);
    EXPECT_EQ(got, c.expected) << std::hexfloat << '"' << c.text << "\": got " << got;
    EXPECT_EQ(std::signbit(got), std::signbit(c.expected)) << '"' << c.text << '"';
    EXPECT_EQ(end - c.text, c.length) << '"' << c.text << '"';
  }
}

TEST(ReadDecimal, NotANumberInAnyCaseWithItsOptionalPayload) {
  const struct {
    const char* text;
    int length;
  } cases[] = {{"nan", 3}, {"NaN", 3}, {"-nan", 4}, {"nan(0x1f_a)", 11}, {"nan(", 3}, {"nan(1", 3}, {"nan()", 5}};
  for (const auto& c : cases) {
    const char* end = nullptr;
    EXPECT_TRUE(std::isnan(read_decimal(c.text, &end))) << c.text;
    EXPECT_EQ(end - c.text, c.length) << c.text;
  }
}

TEST(ReadDecimal, SignedZeroAndNoEndPointer) {
  EXPECT_TRUE(std::signbit(read_decimal("-0")));
  EXPECT_FALSE(std::signbit(read_decimal("0.000")));
  EXPECT_EQ(read_decimal("  42 "), 42.0);
}

// Digits beyond the ones that can decide the rounding still count as "more":
// 1 followed by a half ulp and then a 1 far down rounds up.
TEST(ReadDecimal, DigitsFarBeyondTheLastOneKeptStillDecideATie) {
  std::string text = "1.00000000000000011102230246251565404236316680908203125";
  text += std::string(2000, '0');
  EXPECT_EQ(read_decimal(text.c_str()), 1.0);
  text += "1";
  EXPECT_EQ(read_decimal(text.c_str()), 0x1.0000000000001p+0);
}

#if defined(__GLIBC__)
// glibc's strtod rounds correctly: the same doubles for random decimal texts
// of every length and exponent.
TEST(ReadDecimal, AgreesWithGlibcOnRandomTexts) {
  uint32_t state = 0x5eed;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string text = (next() & 1) ? "-" : "";
    const int digits = 1 + static_cast<int>(next() % 25);
    for (int d = 0; d < digits; ++d) {
      if (d == static_cast<int>(next() % 8)) text += '.';
      text += static_cast<char>('0' + next() % 10);
    }
    text += 'e';
    text += std::to_string(static_cast<int>(next() % 660) - 340);
    const double want = std::strtod(text.c_str(), nullptr);
    ASSERT_EQ(read_decimal(text.c_str()), want) << text;
  }
}
#endif

}  // namespace
}  // namespace mining
