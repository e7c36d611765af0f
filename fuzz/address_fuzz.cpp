// libFuzzer target for the wallet address reader: the input, cut to 200 bytes
// and NUL-terminated, goes through bech32_decode and through
// validate_vrc_address for mainnet only and for either network. The outputs
// live in heap blocks of exactly the documented sizes, so AddressSanitizer
// reports a write past any of them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "address/bech32.h"

namespace {

constexpr size_t kMaxInput = 200;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t n = size < kMaxInput ? size : kMaxInput;
  char* addr = static_cast<char*>(std::malloc(n + 1));
  if (n > 0) std::memcpy(addr, data, n);
  addr[n] = '\0';

  char* hrp = static_cast<char*>(std::malloc(address::kHrpBufferSize));
  auto* values = static_cast<uint8_t*>(std::malloc(address::kMaxDataValues));
  size_t count = 0;
  const int kind = address::bech32_decode(addr, hrp, values, &count);
  if (kind != address::kNotDecodable && kind != address::kBech32 && kind != address::kBech32m)
    __builtin_trap();
  if (kind != address::kNotDecodable) {
    // The HRP is lowercase text before the last '1', within its buffer.
    const size_t hrp_len = strnlen(hrp, address::kHrpBufferSize);
    if (hrp_len == 0 || hrp_len >= address::kHrpBufferSize || count > address::kMaxDataValues)
      __builtin_trap();
    for (size_t i = 0; i < hrp_len; ++i)
      if (hrp[i] >= 'A' && hrp[i] <= 'Z') __builtin_trap();
    for (size_t i = 0; i < count; ++i)
      if (values[i] > 31) __builtin_trap();
  }

  char* err = static_cast<char*>(std::malloc(address::kAddressErrorSize));
  int verdict[2];
  for (int require_mainnet = 0; require_mainnet <= 1; ++require_mainnet) {
    const int rc = address::validate_vrc_address(addr, require_mainnet, err);
    if (rc < 0 || rc > 5) __builtin_trap();
    if (rc != 0 && strnlen(err, address::kAddressErrorSize) >= address::kAddressErrorSize)
      __builtin_trap();
    // Anything valid must at least decode.
    if (rc == 0 && kind == address::kNotDecodable) __builtin_trap();
    verdict[require_mainnet] = rc;
  }
  // Requiring mainnet can only refuse more.
  if (verdict[1] == 0 && verdict[0] != 0) __builtin_trap();

  std::free(err);
  std::free(values);
  std::free(hrp);
  std::free(addr);
  return 0;
}
