// Base58 decoding: leading '1's as zero bytes, the characters left out of
// the alphabet refused, and the known coins' version bytes.
#include "address/base58.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace address {
namespace {

TEST(Base58, DecodesToTheBytesWithLeadingZeros) {
  const struct {
    const char* text;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"1", {0}},
      {"11", {0, 0}},
      {"2", {1}},
      {"z", {57}},
      {"21", {58}},
      {"5Q", {0xFF}},
      {"LUv", {0xFF, 0xFF}},
      {"1112", {0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> got;
    EXPECT_TRUE(base58_decode(c.text, &got)) << c.text;
    EXPECT_EQ(got, c.bytes) << c.text;
  }
}

TEST(Base58, RefusesTheEmptyTextAndCharactersOutsideTheAlphabet) {
  for (const char* text : {"", "0", "O", "I", "l", "1BvB MSEY", "abc+", "1.w"}) {
    std::vector<uint8_t> got{1};
    EXPECT_FALSE(base58_decode(text, &got)) << text;
  }
  std::vector<uint8_t> got;
  EXPECT_FALSE(base58_decode(std::string("2\0" "2", 3), &got)) << "an embedded NUL";
}

TEST(Base58, KnowsTheVersionBytesOfBitcoinAndLitecoin) {
  EXPECT_STREQ(other_coin_of_base58_version(0), "Bitcoin");
  EXPECT_STREQ(other_coin_of_base58_version(5), "Bitcoin");
  EXPECT_STREQ(other_coin_of_base58_version(111), "Bitcoin testnet");
  EXPECT_STREQ(other_coin_of_base58_version(196), "Bitcoin testnet");
  EXPECT_STREQ(other_coin_of_base58_version(48), "Litecoin");
  EXPECT_STREQ(other_coin_of_base58_version(50), "Litecoin");
  EXPECT_STREQ(other_coin_of_base58_version(58), "Litecoin testnet");
  EXPECT_EQ(other_coin_of_base58_version(30), nullptr);
}

}  // namespace
}  // namespace address
