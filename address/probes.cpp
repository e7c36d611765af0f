// --validate-address and --address-test: offline address checks whose lines
// outside tools compare byte for byte. Run on the main thread at start-up.
#include <cstdio>
#include <cstring>

#include "address/bech32.h"

namespace address {

namespace {

struct AddressVector {
  const char* addr;
  int require_mainnet;
  int want;
};

// The coin-prefixed strings are Bech32 encodings of witness version 0 with
// the programs 00 01 02 ... 13 (20 bytes) or 00 ... 1f (32 bytes); index 4 is
// index 0 with its last character changed from 'w' to 'q', and index 5 is the
// same 20-byte program under Bitcoin's mainnet prefix.
const AddressVector kAddressVectors[] = {
    {"vrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnjmc53w", 1, kAddressValid},
    {"vrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnzs23v9ccrydpk8qarc0ssg4r90", 1, kAddressValid},
    {"tvrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysn9fmazy", 1, kAddressWrongPrefix},
    {"tvrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysn9fmazy", 0, kAddressValid},
    {"vrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnjmc53q", 1, kAddressNotBech32},
    {"bc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysn4v0345", 1, kAddressWrongPrefix},
    {"not-an-address", 1, kAddressNotBech32},
    {"", 1, kAddressNotBech32},
};

}  // namespace

int run_validate_address(const char* addr) {
  char err[kAddressErrorSize] = "";
  if (validate_vrc_address(addr, 0, err) != 0) {
    std::printf("INVALID %s\n", err);
    return 1;
  }
  // A valid address decodes, and its HRP is one of the two network prefixes.
  char hrp[kHrpBufferSize] = "";
  uint8_t values[kMaxDataValues];
  size_t count = 0;
  bech32_decode(addr, hrp, values, &count);
  std::printf("OK network=%s\n", std::strcmp(hrp, "vrc") == 0 ? "mainnet" : "testnet");
  return 0;
}

int run_address_test(const char*) {
  bool all_match = true;
  size_t index = 0;
  for (const AddressVector& v : kAddressVectors) {
    char err[kAddressErrorSize] = "";
    const int got = validate_vrc_address(v.addr, v.require_mainnet, err);
    const bool match = got == v.want;
    all_match = all_match && match;
    std::printf("ADDRTEST [%zu] addr=%s require_mainnet=%d got=%d want=%d %s\n", index++,
                v.addr[0] != '\0' ? v.addr : "(empty)", v.require_mainnet, got, v.want,
                match ? "OK" : "FAIL");
  }
  std::fputs(all_match ? "address-test OK\n" : "address-test FAIL\n", stdout);
  return all_match ? 0 : 1;
}

}  // namespace address
