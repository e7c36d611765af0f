// --diff-target, --compact-test and --target-test: target conversions for
// fixed inputs, printed so that outside tools can compare builds line by line.
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "mining/decimal.h"
#include "mining/probes.h"
#include "mining/rounded_exp.h"
#include "mining/targets.h"

namespace mining {

namespace {

constexpr std::array<uint32_t, 16> kCompactCases = {
    0x207fffff, 0x1e0fffff, 0x1d0fffff, 0x037fffff, 0x000fffff, 0x00000000,
    0x2001ffff, 0x1a0fffff, 0x00ffffff, 0x80ffffff, 0x01ffffff, 0x0001ffff,
    0x22ffffff, 0x21ffffff, 0x230fffff, 0x047fffff,
};

struct DiffCase {
  const char* name;
  double difficulty;
  int code;
};

const DiffCase kDiffCases[] = {
    {"d1", 1.0, 0},
    {"d0.0001", 0.0001, 0},
    {"d1e-6", 1e-6, 0},
    {"d1e6", 1e6, 0},
    {"dzero", 0.0, 1},
    {"dneg", -1.0, 2},
    {"dnegtiny", -0.0001, 2},
    {"dposinf", std::numeric_limits<double>::infinity(), 3},
    {"dneginf", -std::numeric_limits<double>::infinity(), 4},
    {"dnan", std::numeric_limits<double>::quiet_NaN(), 5},
    {"doverflow", 1e-300, 6},
    {"dunderflow", 1e300, 7},
};

void print_compact_lines(const char* prefix) {
  for (uint32_t value : kCompactCases) {
    u256 t;
    target_from_compact(t, value);
    char hex[65];
    u256_be_hex(t, hex);
    std::printf("%s0x%08x %s\n", prefix, value, hex);
  }
}

// Little-endian bytes of a target, with a signed offset applied bytewise.
Digest target_bytes_plus(const u256& t, int delta) {
  Digest b{};
  for (int i = 0; i < 32; ++i) b[i] = static_cast<uint8_t>(t.limb[i / 8] >> (8 * (i % 8)));
  int carry = delta;
  for (int i = 0; i < 32 && carry != 0; ++i) {
    int v = b[i] + carry;
    carry = v < 0 ? -1 : (v > 255 ? 1 : 0);
    b[i] = static_cast<uint8_t>(v & 0xFF);
  }
  return b;
}

}  // namespace

int run_diff_target(const char* difficulty) {
  u256 t;
  target_from_diff(t, read_decimal(difficulty));
  char hex[65];
  u256_be_hex(t, hex);
  std::printf("%s\n", hex);
  return 0;
}

int run_compact_test(const char*) {
  print_compact_lines("");
  return 0;
}

int run_target_test(const char*) {
  char hex[65];
  for (const DiffCase& c : kDiffCases) {
    u256 t;
    target_from_diff(t, c.difficulty);
    u256_be_hex(t, hex);
    std::printf("DIFF %s %.17g %d %s\n", c.name, c.difficulty, c.code, hex);
  }

  uint32_t state = 0xa1ce5eed;
  for (int i = 0; i < 5000; ++i) {
    state = state * 1103515245u + 12345u;
    const uint32_t u = state >> 8;
    const double x = u * 5.960464477539063e-08 * 35.996220335882526 - 13.815510557964274;
    const double d = rounded_exp(x);
    u256 t;
    target_from_diff(t, d);
    u256_be_hex(t, hex);
    std::printf("RAND %.17g %s\n", d, hex);
  }

  print_compact_lines("COMPACT ");

  const u256 t1 = diff1_target();
  const int below = target_le(target_bytes_plus(t1, -1), t1);
  const int equal = target_le(target_bytes_plus(t1, 0), t1);
  const int above = target_le(target_bytes_plus(t1, 1), t1);
  std::printf("BOUNDARY below %d\n", below);
  std::printf("BOUNDARY equal %d\n", equal);
  std::printf("BOUNDARY above %d\n", above);

  if (below != 1 || equal != 1 || above != 0) {
    std::printf("target-test BOUNDARY wrong\n");
    std::printf("target-test %s\n", "FAILED");
    return 1;
  }
  std::printf("target-test %s\n", "OK");
  return 0;
}

}  // namespace mining
