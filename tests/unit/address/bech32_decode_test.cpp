// bech32_decode: the character table, the BIP-173 and BIP-350 test vectors
// under this decoder's limits, and the limits themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "address/bech32.h"
#include "encoder.h"

namespace {

using address::bech32_decode;
using address::kBech32;
using address::kBech32m;
using address::kNotDecodable;
using address_test::Kind;

struct Decoded {
  int kind = -1;
  std::string hrp;
  std::vector<uint8_t> values;
};

Decoded decode(const std::string& text) {
  char hrp[address::kHrpBufferSize] = "";
  uint8_t values[address::kMaxDataValues] = {};
  size_t count = 0;
  Decoded d;
  d.kind = bech32_decode(text.c_str(), hrp, values, &count);
  if (d.kind != kNotDecodable) {
    d.hrp = hrp;
    d.values.assign(values, values + count);
  }
  return d;
}

TEST(Bech32CharsetRev, MapsBothCasesOfTheAlphabetAndNothingElse) {
  for (int code = 0; code < 128; ++code) {
    const char c = static_cast<char>(code);
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    const size_t pos = address_test::kAlphabet.find(lower);
    const int want = (code != 0 && pos != std::string_view::npos) ? static_cast<int>(pos) : -1;
    EXPECT_EQ(address::BECH32_CHARSET_REV[code], want) << "character code " << code;
  }
}

struct ValidVector {
  const char* text;
  int kind;
  const char* hrp;
};

// Published valid strings (BIP-173 Bech32, BIP-350 Bech32m) within this
// decoder's limits: HRP of at most 15 characters, at most 65 data values.
const ValidVector kPublishedValid[] = {
    {"A12UEL5L", kBech32, "a"},
    {"a12uel5l", kBech32, "a"},
    {"abcdef1qpzry9x8gf2tvdw0s3jn54khce6mua7lmqqqxw", kBech32, "abcdef"},
    {"split1checkupstagehandshakeupstreamerranterredcaperred2y9e3w", kBech32, "split"},
    {"?1ezyfcl", kBech32, "?"},
    {"A1LQFN3A", kBech32m, "a"},
    {"a1lqfn3a", kBech32m, "a"},
    {"abcdef1l7aum6echk45nj3s0wdvt2fg8x9yrzpqzd3ryx", kBech32m, "abcdef"},
    {"split1checkupstagehandshakeupstreamerranterredcaperredlc445v", kBech32m, "split"},
    {"?1v759aa", kBech32m, "?"},
};

TEST(Bech32Decode, PublishedValidVectorsDecodeWithTheirKind) {
  for (const ValidVector& v : kPublishedValid) {
    const std::string text = v.text;
    const Decoded d = decode(text);
    EXPECT_EQ(d.kind, v.kind) << text;
    EXPECT_EQ(d.hrp, v.hrp) << text;
    EXPECT_EQ(d.values.size(), text.size() - text.rfind('1') - 1 - 6) << text;
  }
}

TEST(Bech32Decode, DataValuesComeOutInOrder) {
  // The two "abcdef" vectors spell the alphabet forwards (Bech32) and
  // backwards (Bech32m), so their values are 0..31 and 31..0.
  std::vector<uint8_t> forwards(32), backwards(32);
  for (uint8_t i = 0; i < 32; ++i) {
    forwards[i] = i;
    backwards[i] = static_cast<uint8_t>(31 - i);
  }
  EXPECT_EQ(decode("abcdef1qpzry9x8gf2tvdw0s3jn54khce6mua7lmqqqxw").values, forwards);
  EXPECT_EQ(decode("abcdef1l7aum6echk45nj3s0wdvt2fg8x9yrzpqzd3ryx").values, backwards);
}

struct RefusedValid {
  const char* text;
  Kind kind;
  const char* rule;
};

// Published valid strings that exceed this decoder's own limits.
const RefusedValid kPublishedValidBeyondLimits[] = {
    {"an83characterlonghumanreadablepartthatcontainsthenumber1andtheexcludedcharactersbio1tt5tgs",
     Kind::kBech32, "HRP of 83 characters, more than 15"},
    {"11qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqc8247j",
     Kind::kBech32, "82 data values, more than 65"},
    {"an83characterlonghumanreadablepartthatcontainsthetheexcludedcharactersbioandnumber11sg7hg6",
     Kind::kBech32m, "HRP of 83 characters, more than 15"},
    {"11llllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllludsr8",
     Kind::kBech32m, "82 data values, more than 65"},
};

TEST(Bech32Decode, PublishedValidVectorsBeyondTheLimitsAreRefused) {
  for (const RefusedValid& v : kPublishedValidBeyondLimits) {
    EXPECT_TRUE(address_test::checksum_is(v.text, v.kind)) << "checksum of " << v.text;
    EXPECT_EQ(decode(v.text).kind, kNotDecodable) << v.text << ": " << v.rule;
  }
}

struct InvalidVector {
  std::string text;
  const char* rule;
};

// Published invalid strings, each with the first of this decoder's rules that
// refuses it; where that differs from the published reason, both are named.
const InvalidVector kPublishedInvalid[] = {
    // BIP-173
    {"\x20" "1nwldj5", "character 0x20 below 33"},
    {"\x7f" "1axkwrx", "character 0x7f above 126"},
    {"\x80" "1eym55h", "character 0x80 above 126"},
    {"an84characterslonghumanreadablepartthatcontainsthenumber1andtheexcludedcharactersbio1569pvx",
     "91 characters, more than 90"},
    {"pzry9x0s0muk", "no separator"},
    {"1pzry9x0s0muk", "separator is the first character (empty HRP)"},
    {"x1b4n0q5v", "'b' is not a data character"},
    {"li1dgmt3", "5 characters after the separator (checksum too short)"},
    {"de1lg7wt" "\xff", "character 0xff above 126 (invalid checksum character)"},
    {"A1G7SGD8", "checksum computed over the upper-case HRP"},
    {"10a06t8", "7 characters, fewer than 8 (published: empty HRP)"},
    {"1qzzfhee", "separator is the first character (empty HRP)"},
    // BIP-350
    {"\x20" "1xj0phk", "character 0x20 below 33"},
    {"\x7f" "1g6xzxy", "character 0x7f above 126"},
    {"\x80" "1vctc34", "character 0x80 above 126"},
    {"an84characterslonghumanreadablepartthatcontainsthetheexcludedcharactersbioandnumber11d6pts4",
     "91 characters, more than 90"},
    {"qyrz8wqd2c9m", "no separator"},
    {"1qyrz8wqd2c9m", "separator is the first character (empty HRP)"},
    {"y1b0jsk6g", "'b' is not a data character"},
    {"lt1igcx5c0", "'i' is not a data character"},
    {"in1muywd", "5 characters after the separator (checksum too short)"},
    {"mm1crxm3i", "'i' is not a data character (in the checksum)"},
    {"au1s5cgom", "'o' is not a data character (in the checksum)"},
    {"M1VUXWEZ", "checksum computed over the upper-case HRP"},
    {"16plkw9", "7 characters, fewer than 8 (published: empty HRP)"},
    {"1p2gdwpf", "separator is the first character (empty HRP)"},
};

TEST(Bech32Decode, PublishedInvalidVectorsAreRefused) {
  for (const InvalidVector& v : kPublishedInvalid)
    EXPECT_EQ(decode(v.text).kind, kNotDecodable) << v.text << ": " << v.rule;
}

struct LimitCase {
  const char* name;
  std::string text;
  int kind;
  const char* hrp;  // expected HRP when decodable
};

std::vector<LimitCase> limit_cases() {
  using address_test::encode;
  const std::vector<uint8_t> none;
  const std::vector<uint8_t> v65(65, 7), v66(66, 7);
  std::string sixteen = encode("abcdefghijklmnop", none, Kind::kBech32);
  return {
      {"HRP of 15 characters", encode("abcdefghijklmno", none, Kind::kBech32), kBech32,
       "abcdefghijklmno"},
      {"HRP of 16 characters", sixteen, kNotDecodable, nullptr},
      {"65 data values", encode("a", v65, Kind::kBech32m), kBech32m, "a"},
      {"66 data values", encode("a", v66, Kind::kBech32m), kNotDecodable, nullptr},
      {"HRP containing '1': the last '1' separates", encode("a1b1c", {3}, Kind::kBech32),
       kBech32, "a1b1c"},
      {"upper-case HRP comes out lowercased",
       address_test::upper(encode("vrc", {0, 1}, Kind::kBech32)), kBech32, "vrc"},
      {"mixed case", "A12uel5l", kNotDecodable, nullptr},
      {"mixed case in the HRP only", "aBcdef1qpzry9x8gf2tvdw0s3jn54khce6mua7lmqqqxw",
       kNotDecodable, nullptr},
      {"exactly 6 characters after the separator, no data", encode("vrc", none, Kind::kBech32),
       kBech32, "vrc"},
      {"tab inside", "a1\tuel5l", kNotDecodable, nullptr},
      {"a trailing '1' is the separator, leaving no checksum", "a12uel5l1", kNotDecodable, nullptr},
      {"empty string", "", kNotDecodable, nullptr},
  };
}

TEST(Bech32Decode, Limits) {
  for (const LimitCase& c : limit_cases()) {
    const Decoded d = decode(c.text);
    EXPECT_EQ(d.kind, c.kind) << c.name << ": " << c.text;
    if (c.hrp) {
      EXPECT_EQ(d.hrp, c.hrp) << c.name << ": " << c.text;
    }
  }
}

TEST(Bech32Decode, LengthBoundsAreEightAndNinety) {
  // No string of 88 or more characters can decode (at most 15 + 1 + 65 + 6 =
  // 87), so the upper bound shows only in how far the rules get: at 90 the
  // checksum is verified and the HRP written out before the 65-value limit
  // refuses it; at 91 the length rule stops it before anything is written.
  const std::string at90 = address_test::encode("vrc", std::vector<uint8_t>(80, 9), Kind::kBech32);
  const std::string at91 = address_test::encode("vrc", std::vector<uint8_t>(81, 9), Kind::kBech32);
  ASSERT_EQ(at90.size(), 90u);
  ASSERT_EQ(at91.size(), 91u);

  for (const auto& [text, hrp_written] : {std::pair{at90, true}, std::pair{at91, false}}) {
    char hrp[address::kHrpBufferSize] = "untouched";
    uint8_t values[address::kMaxDataValues];
    size_t count = 0;
    EXPECT_EQ(bech32_decode(text.c_str(), hrp, values, &count), kNotDecodable) << text;
    EXPECT_STREQ(hrp, hrp_written ? "vrc" : "untouched") << text.size() << " characters";
  }

  // 8 is the shortest a string can be and still meet the later rules
  // (1 + 1 + 6); the published 7-character vectors are refused above.
  EXPECT_EQ(decode("a12uel5l").kind, kBech32) << "8 characters";
}

}  // namespace
