// The decimal reader: the digits are kept as an exact big integer and the
// value is rounded once from it, with integer arithmetic only, so the result
// does not depend on the C runtime or on the floating-point unit's modes.
#include "mining/decimal.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace mining {

namespace {

// An unsigned integer of any size: 32-bit limbs, least significant first,
// no zero limb at the top.
class BigInt {
 public:
  bool is_zero() const { return limbs_.empty(); }

  // *this = *this * m + a.
  void mul_add(uint32_t m, uint32_t a) {
    uint64_t carry = a;
    for (uint32_t& limb : limbs_) {
      const uint64_t t = static_cast<uint64_t>(limb) * m + carry;
      limb = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<uint32_t>(carry));
  }

  void shift_left(int bits) {
    if (is_zero() || bits <= 0) return;
    const int words = bits / 32, rest = bits % 32;
    if (rest != 0) {
      uint32_t carry = 0;
      for (uint32_t& limb : limbs_) {
        const uint32_t next = limb >> (32 - rest);
        limb = (limb << rest) | carry;
        carry = next;
      }
      if (carry != 0) limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), static_cast<size_t>(words), 0u);
  }

  void shift_right_one() {
    for (size_t i = 0; i < limbs_.size(); ++i) {
      limbs_[i] >>= 1;
      if (i + 1 < limbs_.size()) limbs_[i] |= limbs_[i + 1] << 31;
    }
    trim();
  }

  // *this -= other, where other <= *this.
  void subtract(const BigInt& other) {
    int64_t borrow = 0;
    for (size_t i = 0; i < limbs_.size(); ++i) {
      int64_t t = static_cast<int64_t>(limbs_[i]) - borrow - (i < other.limbs_.size() ? other.limbs_[i] : 0);
      borrow = t < 0 ? 1 : 0;
      if (t < 0) t += int64_t{1} << 32;
      limbs_[i] = static_cast<uint32_t>(t);
    }
    trim();
  }

  int bit_length() const {
    if (is_zero()) return 0;
    int n = static_cast<int>(limbs_.size() - 1) * 32;
    for (uint32_t top = limbs_.back(); top != 0; top >>= 1) ++n;
    return n;
  }

  friend int compare(const BigInt& a, const BigInt& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (size_t i = a.limbs_.size(); i-- > 0;)
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    return 0;
  }

 private:
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<uint32_t> limbs_;
};

// q = floor(num / den) for a quotient below 2^63; num keeps the remainder.
uint64_t divide(BigInt& num, BigInt den) {
  const int shift = num.bit_length() - den.bit_length();
  if (shift < 0) return 0;
  den.shift_left(shift);
  uint64_t q = 0;
  for (int i = shift; i >= 0; --i) {
    q <<= 1;
    if (compare(num, den) >= 0) {
      num.subtract(den);
      q |= 1;
    }
    den.shift_right_one();
  }
  return q;
}

// The double nearest to num / den * 2^scale (ties to even), num > 0, den > 0.
double round_quotient(BigInt num, BigInt den, int scale) {
  // floor(log2(num / den)): the bit lengths' difference, or one less.
  int e = num.bit_length() - den.bit_length();
  {
    BigInt a = num, b = den;
    if (e >= 0) b.shift_left(e); else a.shift_left(-e);
    if (compare(a, b) < 0) --e;
  }
  const long binary_exponent = static_cast<long>(e) + scale;
  if (binary_exponent > 1023) return std::numeric_limits<double>::infinity();
  if (binary_exponent < -1076) return 0.0;
  // Scale so the quotient holds the 53 bits of a normal double, or the bits
  // a subnormal one keeps below 2^-1022.
  const int kept_exponent = binary_exponent < -1022 ? -1022 : static_cast<int>(binary_exponent);
  const int shift = 52 - kept_exponent + scale;
  if (shift >= 0) num.shift_left(shift); else den.shift_left(-shift);
  uint64_t q = divide(num, den);
  // Round to nearest, ties to even: compare twice the remainder with den.
  num.shift_left(1);
  const int c = compare(num, den);
  if (c > 0 || (c == 0 && (q & 1) != 0)) ++q;
  return std::ldexp(static_cast<double>(q), scale - shift);
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether p starts with the lowercase word w, in any case.
bool starts_with_word(const char* p, const char* w) {
  for (; *w != '\0'; ++p, ++w)
    if (lower(*p) != *w) return false;
  return true;
}

// An exponent after its letter (e or p): added to *exponent, clamped far
// beyond any exponent that still changes the result. Returns the end, or the
// letter itself when no digit follows (the letter is then not part of the
// number).
const char* read_exponent(const char* letter, long* exponent) {
  const char* q = letter + 1;
  bool negative = false;
  if (*q == '+' || *q == '-') negative = *q++ == '-';
  if (!is_digit(*q)) return letter;
  long value = 0;
  for (; is_digit(*q); ++q)
    if (value < 100000000) value = value * 10 + (*q - '0');
  *exponent += negative ? -value : value;
  return q;
}

// Significant digits kept: a double's halfway points have at most 768, so the
// digits after that only matter as "something more", kept as one more 1.
constexpr int kMaxDigits = 800;

double read_hex(const char* p, const char** end) {
  BigInt mantissa;
  long exponent = 0;
  int bits = 0;  // significant bits taken into the mantissa
  bool sticky = false, point = false;
  for (;; ++p) {
    if (*p == '.' && !point) {
      point = true;
      continue;
    }
    const int v = hex_value(*p);
    if (v < 0) break;
    if (bits == 0 && v == 0) {
      if (point) exponent -= 4;
      continue;
    }
    if (bits < 4 * kMaxDigits) {
      mantissa.mul_add(16, static_cast<uint32_t>(v));
      bits += 4;
      if (point) exponent -= 4;
    } else {
      if (v != 0) sticky = true;
      if (!point) exponent += 4;
    }
  }
  if (*p == 'p' || *p == 'P') p = read_exponent(p, &exponent);
  *end = p;
  if (mantissa.is_zero()) return 0.0;
  if (sticky) {
    mantissa.mul_add(2, 1);
    exponent -= 1;
  }
  if (exponent > 100000) exponent = 100000;
  if (exponent < -100000) exponent = -100000;
  BigInt one;
  one.mul_add(1, 1);
  return round_quotient(mantissa, one, static_cast<int>(exponent));
}

double read_decimal_digits(const char* p, const char** end) {
  BigInt digits;
  long exponent = 0;  // the value is digits * 10^exponent
  int kept = 0;
  bool sticky = false, any = false, point = false;
  for (;; ++p) {
    if (*p == '.' && !point) {
      point = true;
      continue;
    }
    if (!is_digit(*p)) break;
    any = true;
    const int v = *p - '0';
    if (kept == 0 && v == 0) {
      if (point) --exponent;
      continue;
    }
    if (kept < kMaxDigits) {
      digits.mul_add(10, static_cast<uint32_t>(v));
      ++kept;
      if (point) --exponent;
    } else {
      if (v != 0) sticky = true;
      if (!point) ++exponent;
    }
  }
  if (!any) return 0.0;  // *end stays at the text's start
  if (*p == 'e' || *p == 'E') p = read_exponent(p, &exponent);
  *end = p;
  if (digits.is_zero()) return 0.0;
  if (sticky) {
    digits.mul_add(10, 1);
    --exponent;
    ++kept;
  }
  // The value lies in [10^(kept - 1 + exponent), 10^(kept + exponent)).
  if (kept + exponent > 310) return std::numeric_limits<double>::infinity();
  if (kept + exponent < -330) return 0.0;
  BigInt num = digits, den;
  den.mul_add(1, 1);
  BigInt& scaled = exponent >= 0 ? num : den;
  for (long i = exponent >= 0 ? exponent : -exponent; i > 0; --i) scaled.mul_add(10, 0);
  return round_quotient(num, den, 0);
}

}  // namespace

double read_decimal(const char* text, const char** end) {
  const char* ignored;
  if (end == nullptr) end = &ignored;
  *end = text;
  const char* p = text;
  while (is_space(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  double magnitude;
  if (starts_with_word(p, "inf")) {
    p += starts_with_word(p, "infinity") ? 8 : 3;
    *end = p;
    magnitude = std::numeric_limits<double>::infinity();
  } else if (starts_with_word(p, "nan")) {
    p += 3;
    if (*p == '(') {
      const char* q = p + 1;
      while (is_digit(*q) || (lower(*q) >= 'a' && lower(*q) <= 'z') || *q == '_') ++q;
      if (*q == ')') p = q + 1;
    }
    *end = p;
    magnitude = std::numeric_limits<double>::quiet_NaN();
  } else if (p[0] == '0' && lower(p[1]) == 'x' &&
             (hex_value(p[2]) >= 0 || (p[2] == '.' && hex_value(p[3]) >= 0))) {
    magnitude = read_hex(p + 2, end);
  } else {
    const char* start = *end;
    magnitude = read_decimal_digits(p, end);
    if (*end == start) return 0.0;
  }
  return negative ? -magnitude : magnitude;
}

}  // namespace mining
