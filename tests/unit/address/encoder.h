// A test-side Bech32/Bech32m encoder: builds addresses with a chosen HRP,
// chosen data values and either checksum kind, including ones the product
// must refuse, so the decoder is always checked against strings it did not
// produce itself. Written from the published algorithm, apart from the
// product code on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace address_test {

enum class Kind { kBech32, kBech32m };

inline constexpr std::string_view kAlphabet = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

inline uint32_t polymod(const std::vector<uint8_t>& values) {
  static constexpr uint32_t kGen[5] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd,
                                       0x2a1462b3};
  uint32_t chk = 1;
  for (uint8_t v : values) {
    const uint32_t top = chk >> 25;
    chk = ((chk & 0x1ffffff) << 5) ^ v;
    for (int i = 0; i < 5; ++i)
      if ((top >> i) & 1) chk ^= kGen[i];
  }
  return chk;
}

inline uint32_t residue(Kind kind) { return kind == Kind::kBech32 ? 1u : 0x2bc830a3u; }

// The HRP's high bits, a zero, then its low bits: the checksum's view of it.
inline std::vector<uint8_t> hrp_expand(std::string_view hrp) {
  std::vector<uint8_t> out;
  for (char c : hrp) out.push_back(static_cast<uint8_t>(c) >> 5);
  out.push_back(0);
  for (char c : hrp) out.push_back(static_cast<uint8_t>(c) & 31);
  return out;
}

// hrp must be lowercase; values are 5-bit data values without checksum.
inline std::string encode(std::string_view hrp, const std::vector<uint8_t>& values, Kind kind) {
  std::vector<uint8_t> all = hrp_expand(hrp);
  all.insert(all.end(), values.begin(), values.end());
  all.insert(all.end(), 6, 0);
  const uint32_t mod = polymod(all) ^ residue(kind);
  std::string out(hrp);
  out += '1';
  for (uint8_t v : values) out += kAlphabet[v];
  for (int i = 0; i < 6; ++i) out += kAlphabet[(mod >> (5 * (5 - i))) & 31];
  return out;
}

// Checks a whole string's checksum without any of the product's limits on
// lengths; used to show that a published vector is well-formed even where
// the product refuses it for a limit of its own.
inline bool checksum_is(std::string_view text, Kind kind) {
  std::string lower;
  for (char c : text) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  const size_t sep = lower.rfind('1');
  if (sep == std::string::npos) return false;
  std::vector<uint8_t> all = hrp_expand(std::string_view(lower).substr(0, sep));
  for (size_t i = sep + 1; i < lower.size(); ++i) {
    const size_t v = kAlphabet.find(lower[i]);
    if (v == std::string_view::npos) return false;
    all.push_back(static_cast<uint8_t>(v));
  }
  return polymod(all) == residue(kind);
}

// Bytes regrouped into 5-bit values, most significant bit first, the last
// group padded with zero bits.
inline std::vector<uint8_t> to_5bit(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int bits = 0;
  for (uint8_t b : bytes) {
    acc = (acc << 8) | b;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      out.push_back((acc >> bits) & 31);
    }
  }
  if (bits > 0) out.push_back((acc << (5 - bits)) & 31);
  return out;
}

// The bytes 00 01 02 ... of length n.
inline std::vector<uint8_t> counting_bytes(size_t n) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i);
  return out;
}

// A witness address: version value followed by the padded program.
inline std::string segwit(std::string_view hrp, int version, const std::vector<uint8_t>& program,
                          Kind kind) {
  std::vector<uint8_t> values{static_cast<uint8_t>(version)};
  const std::vector<uint8_t> rest = to_5bit(program);
  values.insert(values.end(), rest.begin(), rest.end());
  return encode(hrp, values, kind);
}

inline std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace address_test
