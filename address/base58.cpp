/*
 * Turns Base58 text into bytes by long multiplication on a growing byte array, and finds the coin
 * that uses a given address version byte in a fixed table.
 */
#include "address/base58.h"

#include <cstring>

namespace address {

namespace {

constexpr char kAlphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

}  // namespace

bool base58_decode(std::string_view text, std::vector<uint8_t>* bytes) {
  bytes->clear();
  if (text.empty()) return false;
  // Big-endian base-256 digits of the number, most significant first.
  std::vector<uint8_t> number;
  size_t leading_ones = 0;
  bool leading = true;
  for (char c : text) {
    // strchr also matches the terminator, so without this test a NUL inside text would pass as
    // digit 58.
    const char* at = c != '\0' ? std::strchr(kAlphabet, c) : nullptr;
    if (at == nullptr) return false;
    const int digit = static_cast<int>(at - kAlphabet);
    if (leading && digit == 0) {
      ++leading_ones;
      continue;
    }
    leading = false;
    // Multiplies the number by 58 and adds the digit, last byte first. For "5R", {4} gives 24 + 4
    // * 58 = 256, which leaves 0 and carries 1, so the bytes become {1, 0}.
    int carry = digit;
    for (size_t i = number.size(); i-- > 0;) {
      carry += number[i] * 58;
      number[i] = static_cast<uint8_t>(carry & 0xFF);
      carry >>= 8;
    }
    while (carry > 0) {
      number.insert(number.begin(), static_cast<uint8_t>(carry & 0xFF));
      carry >>= 8;
    }
  }
  bytes->assign(leading_ones, 0);
  bytes->insert(bytes->end(), number.begin(), number.end());
  return true;
}

const char* other_coin_of_base58_version(uint8_t version) {
  static constexpr struct {
    uint8_t version;
    const char* coin;
  } kVersions[] = {{0, "Bitcoin"},   {5, "Bitcoin"},   {111, "Bitcoin testnet"}, {196, "Bitcoin testnet"},
                   {48, "Litecoin"}, {50, "Litecoin"}, {58, "Litecoin testnet"}};
  for (const auto& v : kVersions)
    if (v.version == version) return v.coin;
  return nullptr;
}

}  // namespace address
