#include "stratum/statistics.h"

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "mining/state.h"
#include "platform/clock.h"
#include "stratum/status.h"

namespace stratum {

namespace {

using mining::G;

// The previous line's hash count and time, kept across sessions for the life
// of the process, so the first line after a reconnect covers the time since
// the last line of the previous session. last_t 0: no line yet.
uint64_t last_h = 0;
int64_t last_t = 0;

}  // namespace

double rate_since(uint64_t hashes, int64_t since_ms, int64_t now_ms) {
  if (since_ms <= 0 || now_ms <= since_ms) return 0.0;
  return static_cast<double>(hashes) * 1000.0 / static_cast<double>(now_ms - since_ms);
}

void print_stats() {
  const uint64_t h = G.hashes.load(std::memory_order_relaxed);
  const int64_t t = platform::now_seconds();
  double rate = 0.0;
  if (last_t == 0) {
    // The first line: every hash so far was counted since the first
    // session started (to the millisecond; whole seconds would be off by
    // up to a tenth over a 10 s interval).
    rate = rate_since(h, g_status.first_session_ms.load(std::memory_order_relaxed), platform::steady_ms());
  } else if (t > last_t) {
    rate = static_cast<double>(h - last_h) / static_cast<double>(t - last_t);
  }
  double diff;
  {
    std::lock_guard<std::mutex> guard(G.lock);
    diff = G.share_diff;
  }
  // A node's verdicts on blocks (solo mining) follow, once there are any.
  char verdicts[96] = "";
  const unsigned long taken = G.blocks_accepted.load(), refused = G.blocks_rejected.load();
  if (taken + refused > 0)
    std::snprintf(verdicts, sizeof verdicts, " node_accepted=%lu node_rejected=%lu", taken, refused);
  std::fprintf(stderr,
               "[stats] hashrate=%.1f H/s accepted=%lu rejected=%lu stale=%lu dup=%lu blocks=%lu "
               "diff=%.6f%s\n",
               rate, static_cast<unsigned long>(G.accepted.load()),
               static_cast<unsigned long>(G.rejected.load()), static_cast<unsigned long>(G.stale.load()),
               static_cast<unsigned long>(G.dup.load()), static_cast<unsigned long>(G.blocks.load()), diff,
               verdicts);
  last_t = t;
  last_h = h;
}

}  // namespace stratum
