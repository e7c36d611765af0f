// rounded_exp: e^x in 256-bit fixed point, then one rounding to a double.
//
// x = k ln 2 + r with 0 <= r < ln 2, e^r from its Taylor series, e^x =
// e^r 2^k. Every step truncates at 2^-256, so the sum is off by less than
// 2^-240 of the result. The doubles whose e^x lies nearest to a rounding
// boundary are known from exhaustive searches and come nowhere near that
// close, so rounding the sum once gives the correctly rounded result.
#include "mining/rounded_exp.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace mining {

namespace {

// A non-negative number below 2^64 with 256 fraction bits: words[4] is the
// integer part, words[0] the lowest 64 fraction bits.
struct Fixed {
  std::array<uint64_t, 5> words{};
};

using u128 = unsigned __int128;

Fixed fixed_int(uint64_t v) {
  Fixed f;
  f.words[4] = v;
  return f;
}

Fixed add(const Fixed& a, const Fixed& b) {
  Fixed r;
  u128 carry = 0;
  for (int i = 0; i < 5; ++i) {
    const u128 t = static_cast<u128>(a.words[i]) + b.words[i] + carry;
    r.words[i] = static_cast<uint64_t>(t);
    carry = t >> 64;
  }
  return r;
}

// a - b for b <= a.
Fixed subtract(const Fixed& a, const Fixed& b) {
  Fixed r;
  uint64_t borrow = 0;
  for (int i = 0; i < 5; ++i) {
    const uint64_t t = a.words[i] - b.words[i];
    const uint64_t next = (a.words[i] < b.words[i]) || (t < borrow) ? 1 : 0;
    r.words[i] = t - borrow;
    borrow = next;
  }
  return r;
}

int compare(const Fixed& a, const Fixed& b) {
  for (int i = 4; i >= 0; --i)
    if (a.words[i] != b.words[i]) return a.words[i] < b.words[i] ? -1 : 1;
  return 0;
}

bool is_zero(const Fixed& a) { return compare(a, Fixed{}) == 0; }

// a * b, truncated to 256 fraction bits (the product must stay below 2^64).
Fixed multiply(const Fixed& a, const Fixed& b) {
  std::array<uint64_t, 10> product{};
  for (int i = 0; i < 5; ++i) {
    uint64_t carry = 0;
    for (int j = 0; j < 5; ++j) {
      const u128 t = static_cast<u128>(a.words[i]) * b.words[j] + product[i + j] + carry;
      product[i + j] = static_cast<uint64_t>(t);
      carry = static_cast<uint64_t>(t >> 64);
    }
    product[i + 5] = carry;
  }
  Fixed r;
  for (int i = 0; i < 5; ++i) r.words[i] = product[i + 4];
  return r;
}

Fixed multiply_small(const Fixed& a, uint64_t m) {
  Fixed r;
  uint64_t carry = 0;
  for (int i = 0; i < 5; ++i) {
    const u128 t = static_cast<u128>(a.words[i]) * m + carry;
    r.words[i] = static_cast<uint64_t>(t);
    carry = static_cast<uint64_t>(t >> 64);
  }
  return r;
}

Fixed divide_small(const Fixed& a, uint64_t d) {
  Fixed r;
  u128 rest = 0;
  for (int i = 4; i >= 0; --i) {
    const u128 t = (rest << 64) | a.words[i];
    r.words[i] = static_cast<uint64_t>(t / d);
    rest = t % d;
  }
  return r;
}

Fixed shift_right(const Fixed& a, int bits) {
  Fixed r;
  const int words = bits / 64, rest = bits % 64;
  for (int i = 0; i + words < 5; ++i) {
    uint64_t v = a.words[i + words] >> rest;
    if (rest != 0 && i + words + 1 < 5) v |= a.words[i + words + 1] << (64 - rest);
    r.words[i] = v;
  }
  return r;
}

// Bit `bit` of a, counted from the lowest fraction bit.
bool bit_at(const Fixed& a, int bit) { return (a.words[bit / 64] >> (bit % 64)) & 1; }

bool any_below(const Fixed& a, int bit) {
  for (int i = 0; i < bit / 64; ++i)
    if (a.words[i] != 0) return true;
  const int rest = bit % 64;
  return rest != 0 && (a.words[bit / 64] & ((uint64_t{1} << rest) - 1)) != 0;
}

// |x| exactly, for 2^-190 < |x| < 2^63.
Fixed fixed_from_double(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  // |x| = mantissa * 2^(biased - 1075): the mantissa's lowest bit sits at
  // fraction bit 256 + biased - 1075.
  const int position = 256 + biased - 1075;
  Fixed f;
  f.words[position / 64] = mantissa << (position % 64);
  if (position % 64 != 0 && position / 64 + 1 < 5) f.words[position / 64 + 1] = mantissa >> (64 - position % 64);
  return f;
}

// ln 2 = sum over n >= 1 of 1 / (n 2^n), each term truncated: off by less
// than 2^-247.
const Fixed& ln2() {
  static const Fixed value = [] {
    Fixed sum;
    for (int n = 1; n <= 256; ++n) sum = add(sum, divide_small(shift_right(fixed_int(1), n), static_cast<uint64_t>(n)));
    return sum;
  }();
  return value;
}

}  // namespace

double rounded_exp(double x) {
  if (std::isnan(x)) return x;
  if (x > 710.0) return std::numeric_limits<double>::infinity();
  if (x < -746.0) return 0.0;
  // Below 2^-60, e^x lies nearer to 1 than to either neighbour of 1.
  if (std::fabs(x) < 0x1p-60) return 1.0;

  // x = k ln 2 + r, 0 <= r < ln 2; the first guess at k may be one off.
  const bool negative = x < 0;
  const Fixed magnitude = fixed_from_double(x);
  long k = static_cast<long>(std::floor(x * 1.4426950408889634));
  Fixed r;
  for (int tries = 0; tries < 8; ++tries) {
    const Fixed k_ln2 = multiply_small(ln2(), static_cast<uint64_t>(k < 0 ? -k : k));
    // r = |x| - k ln 2 for x >= 0 (k >= 0), |k| ln 2 - |x| for x < 0 (k < 0).
    const Fixed& larger = negative ? k_ln2 : magnitude;
    const Fixed& smaller = negative ? magnitude : k_ln2;
    if (compare(larger, smaller) < 0) {
      --k;
      continue;
    }
    r = subtract(larger, smaller);
    if (compare(r, ln2()) >= 0) {
      ++k;
      continue;
    }
    break;
  }

  // e^r = sum of r^n / n!; the terms fall below 2^-256 before n = 70.
  Fixed sum = fixed_int(1);
  Fixed term = fixed_int(1);
  for (uint64_t n = 1; n < 100; ++n) {
    term = divide_small(multiply(term, r), n);
    if (is_zero(term)) break;
    sum = add(sum, term);
  }
  if (sum.words[4] >= 2) {  // r a hair below ln 2, rounded up to 2
    sum = shift_right(sum, 1);
    ++k;
  }
  if (k > 1023) return std::numeric_limits<double>::infinity();

  // Keep 53 bits (fewer for a subnormal result), round to nearest even; the
  // leading 1 is fraction bit 256.
  const long precision = k >= -1022 ? 53 : 1075 + k;
  if (precision < 0) return 0.0;
  const int dropped = static_cast<int>(257 - precision);
  uint64_t kept = 0;
  for (int bit = 256; bit >= dropped; --bit) kept = (kept << 1) | (bit_at(sum, bit) ? 1 : 0);
  const bool round_bit = bit_at(sum, dropped - 1);
  if (round_bit && (any_below(sum, dropped - 1) || (kept & 1) != 0)) ++kept;
  return std::ldexp(static_cast<double>(kept), static_cast<int>(k - (precision - 1)));
}

}  // namespace mining
