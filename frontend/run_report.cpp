#include "frontend/run_report.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "address/bech32.h"
#include "frontend/options.h"
#include "mining/engine.h"
#include "mining/found_share.h"
#include "mining/kernels/cpu_features.h"
#include "mining/sha256d.h"
#include "mining/state.h"
#include "stratum/network.h"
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
                 stratum::endpoint_label(stratum::N.ep[i]).c_str(), stratum::N.ep[i].tls ? "TLS" : "plain TCP");
}

void warn_about_wallet(const char* worker) {
  const char* dot = std::strchr(worker, '.');
  const std::string wallet = dot ? std::string(worker, static_cast<size_t>(dot - worker)) : std::string(worker);
  // An address of another coin, decoded whole (an account name that merely
  // begins "bc1" is left alone).
  char hrp[address::kHrpBufferSize];
  uint8_t values[address::kMaxDataValues];
  size_t count = 0;
  if (address::bech32_decode(wallet.c_str(), hrp, values, &count) != address::kNotDecodable) {
    if (const char* coin = address::other_coin_of_hrp(hrp)) {
      std::fprintf(stderr,
                   "warning: the wallet address in the worker name is a %s address, not a VornCoin one: %s; "
                   "mining starts anyway, but check it: rewards sent to it may be lost\n",
                   coin, wallet.c_str());
      return;
    }
  }
  std::string lower;
  for (char c : wallet) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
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
