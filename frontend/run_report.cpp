#include "frontend/run_report.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "address/base58.h"
#include "address/bech32.h"
#include "frontend/options.h"
#include "mining/engine.h"
#include "mining/found_share.h"
#include "mining/kernels/cpu_features.h"
#include "mining/sha256d.h"
#include "mining/state.h"
#include "stratum/network.h"
#include "stratum/socks5.h"
#include "stratum/tls_pin.h"
#include "stratum/submit_ledger.h"
#include "vorn_version.h"

namespace frontend {

std::string human_rate(double rate) {
  static const char* const kUnits[] = {"H/s", "kH/s", "MH/s", "GH/s", "TH/s", "PH/s"};
  size_t unit = 0;
  while (rate >= 1000.0 && unit + 1 < sizeof kUnits / sizeof kUnits[0]) {
    rate /= 1000.0;
    ++unit;
  }
  char text[48];
  std::snprintf(text, sizeof text, "%.2f %s", rate, kUnits[unit]);
  return text;
}

std::string human_duration(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[48];
  const int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h > 0)
    std::snprintf(text, sizeof text, "%" PRId64 "h %02" PRId64 "m %02" PRId64 "s", h, m, s);
  else if (m > 0)
    std::snprintf(text, sizeof text, "%" PRId64 "m %02" PRId64 "s", m, s);
  else
    std::snprintf(text, sizeof text, "%" PRId64 "s", s);
  return text;
}

std::string engine_line() {
  if (!mining::g_fast_engine) return "engine: ref (reference; --engine fast for the fast kernels)";
  const std::string asked = engine_name();
  if (!mining::g_fast_kernel) return "engine: " + asked + " (OpenSSL SHA-256 with a midstate)";
  if (asked == "fast") return std::string("engine: fast (kernel ") + mining::g_fast_kernel->name + ")";
  return std::string("engine: ") + mining::g_fast_kernel->name + " (kernel, as asked)";
}

namespace {

// The instruction sets the kernels use that this CPU (and OS) offer.
std::string cpu_features() {
  std::string out;
  [[maybe_unused]] auto add = [&out](bool have, const char* name) {
    if (!have) return;
    if (!out.empty()) out += ' ';
    out += name;
  };
#if defined(__x86_64__)
  add(mining::kernels::sse2_supported(), "sse2");
  add(mining::kernels::avx_supported(), "avx");
  add(mining::kernels::avx2_supported(), "avx2");
  add(mining::kernels::shani_supported(), "sha");
  add(mining::kernels::avx512_supported(), "avx512");
#elif defined(__aarch64__)
  add(mining::kernels::neon_supported(), "neon");
  add(mining::kernels::armv8_sha2_supported(), "sha2");
#endif
  return out.empty() ? "portable code only" : out;
}

}  // namespace

void print_banner(int threads) {
  std::fprintf(stderr, "[start] VornMiner v" VORN_VERSION ", %d thread(s), %s, CPU: %s\n", threads,
               engine_line().c_str(), cpu_features().c_str());
  for (int i = 0; i < stratum::N.ep_count; ++i)
    std::fprintf(stderr, "[start] %s server: %s (%s)\n", i == 0 ? "primary" : "secondary",
                 stratum::endpoint_label(stratum::N.ep[i]).c_str(),
                 stratum::N.ep[i].rpc ? (stratum::N.ep[i].tls ? "node JSON-RPC, TLS" : "node JSON-RPC")
                                      : (stratum::N.ep[i].tls ? "TLS" : "plain TCP"));
  for (int i = 0; i < stratum::N.ep_count; ++i) {
    const int pins = static_cast<int>(stratum::g_tls_pins[i].size());
    if (pins == 0) continue;
    if (!stratum::N.ep[i].tls) {
      std::fprintf(stderr, "warning: %s is set for the %s server, which is not TLS: the pin is not used (add %s)\n",
                   i == 0 ? "--tls-pin" : "--tls-pin2", i == 0 ? "primary" : "secondary", i == 0 ? "--tls" : "--tls2");
      continue;
    }
    std::fprintf(stderr, "[start] %s server's TLS key pinned (%d pin%s); %s\n", i == 0 ? "primary" : "secondary",
                 pins, pins == 1 ? "" : "s",
                 stratum::g_tls_ca_path[0] ? "its chain and name are checked against --tls-ca too"
                                           : "its chain and host name are not checked");
  }
  if (!stratum::g_proxy.host.empty())
    std::fprintf(stderr, "[start] every connection goes through the SOCKS5 %s, which resolves the servers' names\n",
                 stratum::proxy_label(stratum::g_proxy).c_str());
}

namespace {

// The coin of a Base58Check address of another coin: 25 bytes, a known
// version byte, and the checksum (the first four bytes of the SHA-256d of
// the other 21) right; null for anything else, an account name included.
const char* base58_coin(const std::string& wallet) {
  std::vector<uint8_t> bytes;
  if (!address::base58_decode(wallet, &bytes) || bytes.size() != 25) return nullptr;
  uint8_t digest[32];
  if (!mining::dsha_evp(bytes.data(), 21, digest) || std::memcmp(digest, bytes.data() + 21, 4) != 0) return nullptr;
  return address::other_coin_of_base58_version(bytes[0]);
}

// The coin whose Bech32 prefix a text that does not decode carries, when the
// rest looks like an address (the separator, then only Bech32 characters,
// at least a checksum's worth): a mistyped address of that coin.
const char* bech32_lookalike_coin(const std::string& lower) {
  const size_t separator = lower.rfind('1');
  if (separator == std::string::npos || separator == 0 || lower.size() - separator - 1 < 6 ||
      lower.size() > 90)
    return nullptr;
  if (lower.find_first_not_of("qpzry9x8gf2tvdw0s3jn54khce6mua7l", separator + 1) != std::string::npos)
    return nullptr;
  return address::other_coin_of_hrp(lower.substr(0, separator).c_str());
}

}  // namespace

void warn_about_wallet(const char* worker) {
  const char* dot = std::strchr(worker, '.');
  const std::string wallet = dot ? std::string(worker, static_cast<size_t>(dot - worker)) : std::string(worker);
  // An address of another coin, decoded whole (an account name that merely
  // begins "bc1" is left alone).
  char hrp[address::kHrpBufferSize];
  uint8_t values[address::kMaxDataValues];
  size_t count = 0;
  const char* coin = address::bech32_decode(wallet.c_str(), hrp, values, &count) != address::kNotDecodable
                         ? address::other_coin_of_hrp(hrp)
                         : base58_coin(wallet);
  if (coin) {
    std::fprintf(stderr,
                 "warning: the wallet address in the worker name is a %s address, not a VornCoin one: %s; "
                 "mining starts anyway, but check it: rewards sent to it may be lost\n",
                 coin, wallet.c_str());
    return;
  }
  std::string lower;
  for (char c : wallet) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if ((coin = bech32_lookalike_coin(lower))) {
    std::fprintf(stderr,
                 "warning: the wallet address in the worker name looks like a %s address with a bad checksum, "
                 "not a VornCoin one: %s; mining starts anyway, but check it: rewards sent to it may be lost\n",
                 coin, wallet.c_str());
    return;
  }
  if (lower.rfind("vrc1", 0) != 0 && lower.rfind("tvrc1", 0) != 0) return;  // an account name, say
  char why[address::kAddressErrorSize] = "";
  if (address::validate_vrc_address(wallet.c_str(), 0, why) == address::kAddressValid) return;
  std::fprintf(stderr,
               "warning: the wallet address in the worker name is not valid: %s (%s); mining starts "
               "anyway, but check it: rewards sent to it may be lost\n",
               wallet.c_str(), why);
}

void print_summary(int64_t run_ms) {
  using mining::G;
  const double seconds = run_ms > 0 ? static_cast<double>(run_ms) / 1000.0 : 0.0;
  const double rate = seconds > 0 ? static_cast<double>(G.hashes.load()) / seconds : 0.0;
  // What the pool never got or never answered, named only when it happened.
  std::string losses;
  if (const uint64_t dropped = mining::g_found_shares.dropped_total()) {
    losses += "; shares dropped " + std::to_string(dropped) + " (found faster than they could be sent";
    if (const uint64_t blocks = mining::g_found_shares.dropped_blocks_total())
      losses += ", " + std::to_string(blocks) + " of them block candidates";
    losses += ")";
  }
  if (const uint64_t forgotten = stratum::g_submits.forgotten_total())
    losses += "; submits forgotten without a reply " + std::to_string(forgotten);
  std::fprintf(stderr,
               "[summary] ran %s: shares accepted %" PRIu32 ", rejected %" PRIu32 ", stale %" PRIu32
               ", duplicate %" PRIu32 "%s; blocks %" PRIu32 "; average %s\n",
               human_duration(run_ms / 1000).c_str(), G.accepted.load(), G.rejected.load(), G.stale.load(),
               G.dup.load(), losses.c_str(), G.blocks.load(), human_rate(rate).c_str());
}

}  // namespace frontend
