// libFuzzer target for the SOCKS5 client's reply checks: any bytes as the
// proxy's replies, handed to each check the way the exchange reads them
// (first nothing, then exactly as many bytes as the check asks for). A check
// that wants more must ask for more than it has and for no more than the
// longest reply (262 bytes); it never asks for less, which would stall the
// reader, and it always ends in a verdict.
#include <cstddef>
#include <cstdint>
#include <span>

#include "stratum/socks5.h"

namespace {

template <typename Check>
void drive(std::span<const uint8_t> data, Check check) {
  size_t have = 0;
  for (int round = 0; round < 8; ++round) {
    const stratum::ReplyCheck c = check(data.first(have));
    if (c.step != stratum::ReplyCheck::kNeedMore) {
      if (c.step == stratum::ReplyCheck::kFailed && c.why.empty()) __builtin_trap();
      return;
    }
    if (c.need <= have || c.need > 262) __builtin_trap();
    if (c.need > data.size()) return;  // the proxy closed here
    have = c.need;
  }
  __builtin_trap();  // a reply is read in at most three steps
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::span<const uint8_t> data(bytes, size);
  drive(data, [](std::span<const uint8_t> r) { return stratum::check_method_reply(r, false); });
  drive(data, [](std::span<const uint8_t> r) { return stratum::check_method_reply(r, true); });
  drive(data, [](std::span<const uint8_t> r) { return stratum::check_login_reply(r); });
  drive(data, [](std::span<const uint8_t> r) { return stratum::check_connect_reply(r); });
  return 0;
}
