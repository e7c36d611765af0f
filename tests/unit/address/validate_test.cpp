// validate_vrc_address: every code and message, the order in which the rules
// are applied when several apply, and reentrancy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "address/bech32.h"
#include "encoder.h"

namespace {

using address::validate_vrc_address;
using address_test::counting_bytes;
using address_test::encode;
using address_test::Kind;
using address_test::segwit;
using address_test::upper;

constexpr const char* kNotBech32 =
    "not a valid Bech32/Bech32m string (bad characters, separator, or checksum)";
constexpr const char* kPadding = "invalid witness program padding";
constexpr const char* kTestnet =
    "this is a TESTNET address (tvrc1...); mainnet mining requires an vrc1... address";
constexpr const char* kEmpty = "empty address payload";
constexpr const char* kV0Kind = "segwit v0 address must use Bech32 (not Bech32m) checksum";
constexpr const char* kV1Kind = "segwit v1+ address must use Bech32m (not Bech32) checksum";

// What validate_vrc_address leaves in err when it accepts.
constexpr const char* kUntouched = "(err untouched)";

std::string prefix(const std::string& hrp) {
  return "unrecognized address prefix '" + hrp + "' (expected vrc1... or tvrc1...)";
}
std::string version(int v) { return "invalid witness version " + std::to_string(v); }
std::string v0_length(size_t n) {
  return "segwit v0 program must be 20 or 32 bytes (got " + std::to_string(n) + ")";
}
std::string v1_length(size_t n) {
  return "segwit v1+ program must be 2-40 bytes (got " + std::to_string(n) + ")";
}

// A version value followed by raw 5-bit program values, for the cases whose
// program is not a whole number of padded bytes.
std::string raw(const char* hrp, int witness_version, std::vector<uint8_t> program_values,
                Kind kind) {
  program_values.insert(program_values.begin(), static_cast<uint8_t>(witness_version));
  return encode(hrp, program_values, kind);
}

std::string with_char(std::string s, size_t pos, char c) {
  s.at(pos) = c;
  return s;
}

std::string with_last_char(const std::string& s, char c) { return with_char(s, s.size() - 1, c); }

struct Case {
  const char* name;
  std::string addr;
  int require_mainnet;
  int code;
  std::string message;
};

std::vector<Case> cases() {
  const auto p0 = counting_bytes(0);
  const auto p1 = counting_bytes(1);
  const auto p2 = counting_bytes(2);
  const auto p20 = counting_bytes(20);
  const auto p21 = counting_bytes(21);
  const auto p32 = counting_bytes(32);
  const auto p33 = counting_bytes(33);
  const auto p40 = counting_bytes(40);
  const auto p41 = counting_bytes(41);
  const std::string main20 = segwit("vrc", 0, p20, Kind::kBech32);
  const std::string test20 = segwit("tvrc", 0, p20, Kind::kBech32);

  // 32 bytes take 52 values with 4 padding bits; setting the lowest one
  // leaves a non-zero remainder. 33 program values hold 165 bits: 5 left over.
  std::vector<uint8_t> dirty32 = address_test::to_5bit(p32);
  dirty32.back() |= 1;
  const std::vector<uint8_t> values33(33, 0);

  return {
      // Accepted.
      {"mainnet v0, 20 bytes", main20, 1, 0, kUntouched},
      {"mainnet v0, 32 bytes", segwit("vrc", 0, p32, Kind::kBech32), 1, 0, kUntouched},
      {"testnet allowed", test20, 0, 0, kUntouched},
      {"mainnet v1, 32 bytes, Bech32m", segwit("vrc", 1, p32, Kind::kBech32m), 1, 0, kUntouched},
      {"v1, 40 bytes", segwit("vrc", 1, p40, Kind::kBech32m), 1, 0, kUntouched},
      {"v16, 2 bytes", segwit("vrc", 16, p2, Kind::kBech32m), 1, 0, kUntouched},
      {"upper-case mainnet", upper(main20), 1, 0, kUntouched},
      {"upper-case testnet allowed", upper(test20), 0, 0, kUntouched},

      // Code 1: not decodable, whatever the prefix.
      {"mixed case", with_char(main20, 0, 'V'), 1, 1, kNotBech32},
      {"checksum broken", with_last_char(main20, 'q'), 1, 1, kNotBech32},
      {"91 characters, checksum right", encode("vrc", std::vector<uint8_t>(81, 0), Kind::kBech32),
       0, 1, kNotBech32},
      {"66 data values", encode("vrc", std::vector<uint8_t>(66, 0), Kind::kBech32m), 0, 1,
       kNotBech32},
      {"v1, 41 bytes needs 67 values", segwit("vrc", 1, p41, Kind::kBech32m), 0, 1, kNotBech32},
      {"HRP of 16 characters", segwit("vrcvrcvrcvrcvrcv", 0, p20, Kind::kBech32), 0, 1,
       kNotBech32},
      {"no separator", "vrcqqqqsyqcyq5rqwzqfpg9scrgwpugpzysnjmc53w", 0, 1, kNotBech32},
      {"separator first", main20.substr(3), 0, 1, kNotBech32},
      {"5 characters after the separator", "vrc1qqqqq", 0, 1, kNotBech32},
      {"'b' in the data", with_char(main20, 4, 'b'), 0, 1, kNotBech32},
      {"space in the data", with_char(main20, 4, ' '), 0, 1, kNotBech32},
      {"empty string", "", 0, 1, kNotBech32},
      {"foreign prefix, checksum broken", with_last_char(segwit("bc", 0, p20, Kind::kBech32), 'q'),
       1, 1, kNotBech32},

      // Code 1: left-over bits.
      {"33 program values: 5 bits left over", raw("vrc", 0, values33, Kind::kBech32), 0, 1,
       kPadding},
      {"non-zero padding bit", raw("vrc", 0, dirty32, Kind::kBech32), 0, 1, kPadding},

      // Code 2: prefix and network.
      {"Bitcoin prefix", segwit("bc", 0, p20, Kind::kBech32), 1, 2, prefix("bc")},
      {"upper-case Bitcoin prefix is named lowercase", upper(segwit("bc", 0, p20, Kind::kBech32)),
       0, 2, prefix("bc")},
      {"mainnet prefix plus a letter", segwit("vrcx", 0, p20, Kind::kBech32), 0, 2,
       prefix("vrcx")},
      {"HRP of 15 characters", segwit("vrcvrcvrcvrcvrc", 0, p20, Kind::kBech32), 0, 2,
       prefix("vrcvrcvrcvrcvrc")},
      {"8 characters: shortest decodable", "a12uel5l", 0, 2, prefix("a")},
      {"testnet refused for mainnet", test20, 1, 2, kTestnet},
      {"upper-case testnet refused for mainnet", upper(test20), 1, 2, kTestnet},

      // Code 3.
      {"version 17", segwit("vrc", 17, p20, Kind::kBech32m), 0, 3, version(17)},
      {"version 31", segwit("vrc", 31, p20, Kind::kBech32), 0, 3, version(31)},

      // Code 4.
      {"no data values", encode("vrc", {}, Kind::kBech32), 0, 4, kEmpty},
      {"v0, 21 bytes", segwit("vrc", 0, p21, Kind::kBech32), 0, 4, v0_length(21)},
      {"v0, 33 bytes", segwit("vrc", 0, p33, Kind::kBech32), 0, 4, v0_length(33)},
      {"v0, version only", segwit("vrc", 0, p0, Kind::kBech32), 0, 4, v0_length(0)},
      {"v1, 1 byte", segwit("vrc", 1, p1, Kind::kBech32m), 0, 4, v1_length(1)},
      {"v1, version only", segwit("vrc", 1, p0, Kind::kBech32m), 0, 4, v1_length(0)},

      // Code 5.
      {"v0 with Bech32m", segwit("vrc", 0, p20, Kind::kBech32m), 0, 5, kV0Kind},
      {"v1 with Bech32", segwit("vrc", 1, p32, Kind::kBech32), 0, 5, kV1Kind},
      {"v16 with Bech32", segwit("vrc", 16, p2, Kind::kBech32), 0, 5, kV1Kind},

      // Precedence when several rules apply.
      {"foreign prefix before network", segwit("bc", 0, p20, Kind::kBech32), 1, 2, prefix("bc")},
      {"foreign prefix before version", segwit("bc", 17, p20, Kind::kBech32), 1, 2, prefix("bc")},
      {"network before payload", encode("tvrc", {}, Kind::kBech32), 1, 2, kTestnet},
      {"network before version", segwit("tvrc", 17, p20, Kind::kBech32), 1, 2, kTestnet},
      {"version before padding", raw("vrc", 17, values33, Kind::kBech32), 0, 3, version(17)},
      {"padding before checksum kind", raw("vrc", 0, values33, Kind::kBech32m), 0, 1, kPadding},
      {"v0 kind before length: Bech32m, 21 bytes", segwit("vrc", 0, p21, Kind::kBech32m), 0, 5,
       kV0Kind},
      {"v0 kind before length: Bech32m, version only", segwit("vrc", 0, p0, Kind::kBech32m), 0, 5,
       kV0Kind},
      {"v1 kind before length: Bech32, 1 byte", segwit("vrc", 1, p1, Kind::kBech32), 0, 5,
       kV1Kind},
  };
}

TEST(ValidateVrcAddress, CodesAndMessages) {
  for (const Case& c : cases()) {
    char err[address::kAddressErrorSize];
    std::snprintf(err, sizeof err, "%s", kUntouched);
    const int code = validate_vrc_address(c.addr.c_str(), c.require_mainnet, err);
    EXPECT_EQ(code, c.code) << c.name << ": " << c.addr << " require_mainnet=" << c.require_mainnet;
    EXPECT_EQ(std::string(err), c.message) << c.name << ": " << c.addr;
  }
}

TEST(ValidateVrcAddress, LongestProgramIsSeventyFiveCharacters) {
  const std::string addr = segwit("vrc", 1, counting_bytes(40), Kind::kBech32m);
  EXPECT_EQ(addr.size(), 75u) << addr;
  char err[address::kAddressErrorSize] = "";
  EXPECT_EQ(validate_vrc_address(addr.c_str(), 1, err), 0) << err;
}

TEST(ValidateVrcAddress, ReentrantAcrossThreads) {
  // Each thread walks the table from its own offset and checks its own
  // results; shared working storage would mix them up.
  const std::vector<Case> all = cases();
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < mismatches.size(); ++t) {
    threads.emplace_back([&all, &mismatches, t] {
      for (int round = 0; round < 500; ++round) {
        const Case& c = all[(t * 7 + static_cast<size_t>(round)) % all.size()];
        char err[address::kAddressErrorSize];
        std::snprintf(err, sizeof err, "%s", kUntouched);
        if (validate_vrc_address(c.addr.c_str(), c.require_mainnet, err) != c.code ||
            c.message != err)
          ++mismatches[t];
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (size_t t = 0; t < mismatches.size(); ++t)
    EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
