// rounded_exp against e^x computed with 120-digit decimal arithmetic and
// rounded once to a double: the C libraries' exp misses the correctly rounded
// double for some inputs (the first six below are inputs of the probes'
// RAND table where glibc's does), the same on every build.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "mining/rounded_exp.h"

namespace mining {
namespace {

struct ExpCase {
  double x;
  double expected;
};

const ExpCase kCases[] = {
    {-0x1.79ad356524951p+3, 0x1.f66b16b3083e3p-18},  // -11.802393624825216
    {0x1.bd6a7d1546648p+3, 0x1.0ed3e60467ba7p+20},  // 13.919249097397497
    {-0x1.83cacf4915bb8p+3, 0x1.6e4053c2ea0b2p-18},  // -12.118507044547968
    {-0x1.fbbdaf671c770p-1, 0x1.7bdaf160d922fp-2},  // -0.9916815579765466
    {0x1.1313346af5b28p+0, 0x1.76db2558e06c5p+1},  // 1.0745117913372244
    {-0x1.271ec7d54686cp+2, 0x1.45b14e9e77ce8p-7},  // -4.611253698613023
    {0x1.0000000000000p+0, 0x1.5bf0a8b145769p+1},  // 1.0
    {-0x1.0000000000000p+0, 0x1.78b56362cef38p-2},  // -1.0
    {0x1.0000000000000p-1, 0x1.a61298e1e069cp+0},  // 0.5
    {0x1.0000000000000p-30, 0x1.0000000400000p+0},  // 9.313225746154785e-10
    {-0x1.0000000000000p-30, 0x1.fffffff800000p-1},  // -9.313225746154785e-10
    {0x1.0000000000000p-55, 0x1.0000000000000p+0},  // 2.7755575615628914e-17
    {0x1.b7cdfd9d7bdbbp-34, 0x1.000000006df38p+0},  // 1e-10
    {0x1.4000000000000p+3, 0x1.5829dcf950560p+14},  // 10.0
    {0x1.9000000000000p+6, 0x1.3494a9b171bf5p+144},  // 100.0
    {-0x1.9000000000000p+6, 0x1.a8c1f14e2af5dp-145},  // -100.0
    {0x1.5e00000000000p+9, 0x1.d945df4f8ec8ep+1009},  // 700.0
    {0x1.62e3d70a3d70ap+9, 0x1.fe9ce5c4c52b4p+1023},  // 709.78
    {0x1.62e42fefa39efp+9, 0x1.fffffffffff2ap+1023},  // 709.782712893384
    {-0x1.6200000000000p+9, 0x1.7c8ab2288c9abp-1022},  // -708.0
    {-0x1.6240000000000p+9, 0x0.e6cf6d08897acp-1022},  // -708.5
    {-0x1.6800000000000p+9, 0x0.0000993b4dc95p-1022},  // -720.0
    {-0x1.7200000000000p+9, 0x0.0000000000055p-1022},  // -740.0
    {-0x1.7480000000000p+9, 0x0.0000000000001p-1022},  // -745.0
    {-0x1.74910d52d3051p+9, 0x0.0000000000001p-1022},  // -745.1332191019411
    {0x1.62e42fefa39efp-1, 0x1.0000000000000p+1},  // 0.6931471805599453
    {-0x1.62e42fefa39efp-1, 0x1.0000000000000p-1},  // -0.6931471805599453
    {0x1.62e147ae147aep+4, 0x1.ffa300415596dp+31},  // 22.18
    {-0x1.ba18a998fffa0p+3, 0x1.0c6f7a0b5ed8fp-20},  // -13.815510557964274
    {0x1.c000000000000p+1, 0x1.08ec721396bdbp+5},  // 3.5
    {-0x1.74ccccccccccdp+9, 0x0p+0},  // -745.2: below half the smallest subnormal
};

TEST(RoundedExp, MatchesTheCorrectlyRoundedValue) {
  for (const ExpCase& c : kCases)
    EXPECT_EQ(rounded_exp(c.x), c.expected) << std::hexfloat << "x = " << c.x << ": got " << rounded_exp(c.x)
                                           << ", expected " << c.expected;
}

TEST(RoundedExp, SpecialInputsAndTheEndsOfTheRange) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(rounded_exp(0.0), 1.0);
  EXPECT_EQ(rounded_exp(-0.0), 1.0);
  EXPECT_EQ(rounded_exp(inf), inf);
  EXPECT_EQ(rounded_exp(-inf), 0.0);
  EXPECT_TRUE(std::isnan(rounded_exp(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_EQ(rounded_exp(709.79), inf);  // beyond the largest double
  EXPECT_EQ(rounded_exp(1000.0), inf);
  EXPECT_EQ(rounded_exp(-1000.0), 0.0);
  EXPECT_EQ(rounded_exp(0x1p-1074), 1.0);
  EXPECT_EQ(rounded_exp(-0x1p-1074), 1.0);
}

// Over a spread of inputs the result is never more than one double away from
// the C library's (which is within an ulp everywhere) and e^x never falls as
// x rises: a slip in the reduction by ln 2 or in the rounding shows here.
TEST(RoundedExp, StaysWithinOneDoubleOfTheLibraryAndIsMonotonic) {
  uint32_t state = 12345;
  double previous_x = -700.0, previous = rounded_exp(previous_x);
  for (int i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    const double x = previous_x + (state >> 8) * 0x1p-24 * 0.14;
    const double got = rounded_exp(x);
    const double library = std::exp(x);
    ASSERT_TRUE(got == library || got == std::nextafter(library, 0.0) || got == std::nextafter(library, 1e308))
        << std::hexfloat << "x = " << x << ": " << got << " against " << library;
    ASSERT_GE(got, previous) << std::hexfloat << "x = " << x;
    previous_x = x;
    previous = got;
  }
}

}  // namespace
}  // namespace mining
