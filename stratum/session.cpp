#include "stratum/session.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "mining/found_share.h"
#include "mining/hex.h"
#include "mining/state.h"
#include "mining/targets.h"
#include "mining/version_rolling.h"
#include "mining/workers.h"
#include "platform/clock.h"
#include "stratum/credentials.h"
#include "stratum/handshake.h"
#include "stratum/network.h"
#include "stratum/pool_messages.h"
#include "stratum/reconnect.h"
#include "stratum/statistics.h"
#include "stratum/status.h"
#include "stratum/submit.h"
#include "stratum/submit_ledger.h"
#include "stratum/transport.h"

namespace stratum {

std::atomic<int32_t> g_restart_req{0};
std::atomic<int32_t> g_want_threads{0};

namespace {

using mining::G;

// The supervisor wakes at least this often for the control flags; a found
// share wakes it at once.
constexpr std::chrono::milliseconds kSupervisePeriod{20};
// Handshakes in a row an endpoint may fail before the other one is tried.
constexpr int kHandshakeFailuresBeforeFailover = 3;

// Sleeps up to `seconds`, in short steps, returning early once a stop is
// requested: a user pressing Ctrl-C expects the miner gone at once.
void wait_unless_stopped(int seconds) {
  for (int step = 0; step < seconds * 10 && !g_stop.load(); ++step) platform::sleep_ms(100);
}

NetEnd write_live(const char* line) { return net_send_line(g_slot.load(), line); }

HandshakeSettings handshake_settings(const std::string& label, const std::atomic<int32_t>* stop) {
  HandshakeSettings s;
  s.endpoint = label.c_str();
  s.reply_timeout_ms = g_timeouts.handshake_s * 1000;
  s.stop = stop;
  return s;
}

// One line per failed connection attempt, naming the server and the reason;
// the same reason for the same server again within a minute is not repeated
// (the miner retries every 5 s). Session thread only.
class FailureReporter {
 public:
  void failed(int slot, const std::string& reason) {
    Last& last = last_[slot];
    const int64_t now = platform::steady_ms();
    if (reason == last.reason && now - last.ms < 60000) return;
    std::fprintf(stderr, "[pool] %s: %s\n", endpoint_label(N.ep[slot]).c_str(), reason.c_str());
    last = {reason, now};
  }
  void connected(int slot) { last_[slot] = {}; }

 private:
  struct Last {
    std::string reason;
    int64_t ms = 0;
  };
  Last last_[2];
};

// Tries the configured endpoints, `first` before the other; the slot of the
// first that connects, or -1.
int connect_endpoints(int first, FailureReporter& failures) {
  for (int k = 0; k < N.ep_count; ++k) {
    const int i = (first + k) % N.ep_count;
    std::string why;
    if (net_connect(i, N.ep[i], g_stop, &why)) {
      failures.connected(i);
      return i;
    }
    if (g_stop.load()) return -1;
    failures.failed(i, why);
  }
  return -1;
}

// What every session starts from: the starting share target (the pool's
// first mining.set_difficulty replaces it), no job yet, no share or open
// submit left over from the previous connection (a share carries that
// connection's extranonce1 and job, so the new pool session could only
// reject it). No other thread runs.
void reset_session_state(double difficulty) {
  {
    std::lock_guard<std::mutex> guard(G.lock);
    if (difficulty > 0) {
      G.share_diff = difficulty;
      mining::target_from_diff(G.share_target, difficulty);
    } else {
      G.share_diff = 1.0;
      G.share_target = mining::diff1_target();
    }
  }
  g_status.share_diff.store(difficulty > 0 ? difficulty : 1.0, std::memory_order_relaxed);
  G.has_job.exchange(0);
  mining::g_found_shares.clear();
  g_submits.clear();
  take_reconnect_request();  // one left from the previous connection is void
  N.alive.exchange(1);
  g_restart_req.exchange(0);
}

// Block candidates are announced as they are submitted, at most once a
// second: on a network easier than the share target every share is one, and
// the output must stay readable.
class BlockAnnouncer {
 public:
  void submitted(const mining::FoundShare& share) {
    const int64_t now = platform::steady_ms();
    if (now - last_ms_ < 1000) {
      ++held_;
      return;
    }
    flush_held();
    char hex[65];
    mining::to_hex(share.digest, hex);
    std::fprintf(stderr, "\n*** BLOCK CANDIDATE FOUND *** job=%s nonce=%08x hash=%s share_target_met=%d\n\n",
                 share.job_id, share.nonce, hex, 1);
    last_ms_ = now;
  }

  // The candidates held back since the last announcement, once a second has passed.
  void tick() {
    if (held_ && platform::steady_ms() - last_ms_ >= 1000) flush_held();
  }

 private:
  void flush_held() {
    if (held_)
      std::fprintf(stderr, "[block] %" PRIu64 " more block candidate(s) submitted since the last announcement\n",
                   held_);
    held_ = 0;
  }

  int64_t last_ms_ = -1000000;
  uint64_t held_ = 0;
};

// While the session runs on the secondary, the primary is tried on the side
// now and then (connect and handshake on its own slot, without touching the
// live session); once it answers, the session moves back.
class PrimaryCheck {
 public:
  ~PrimaryCheck() { cancel(); }

  // Starts a check when none runs and the interval has passed.
  void maybe_start() {
    if (thread_.joinable() || platform::steady_ms() < next_ms_) return;
    next_ms_ = platform::steady_ms() + g_timeouts.primary_check_s * 1000LL;
    answered_.store(0);
    stop_.store(0);
    thread_ = std::thread([this] { run(); });
  }

  // True once a check found the primary answering.
  bool primary_back() {
    if (!thread_.joinable() || !done_.load()) return false;
    thread_.join();
    done_.store(0);
    return answered_.load() != 0;
  }

  void cancel() {
    stop_.store(1);
    if (thread_.joinable()) thread_.join();
    done_.store(0);
  }

  void schedule_from_now() { next_ms_ = platform::steady_ms() + g_timeouts.primary_check_s * 1000LL; }

 private:
  void run() {
    const std::string label = endpoint_label(N.ep[0]);
    if (net_connect(0, N.ep[0], stop_)) {
      const HandshakeSettings settings = handshake_settings(label, &stop_);
      if (do_subscribe_authorize(0, g_worker, g_password, nullptr, nullptr, settings)) answered_.store(1);
      net_close(0);
    }
    done_.store(1);
  }

  std::thread thread_;
  std::atomic<int32_t> stop_{0};
  std::atomic<int32_t> answered_{0};
  std::atomic<int32_t> done_{0};
  int64_t next_ms_ = 0;
};

enum class SessionEnd { kDropped, kPrimaryBack, kReconnectRequested };

// The running session: submits found shares as soon as they are queued,
// prints the statistics line and obeys the control flags, until the
// connection drops, the pool stops taking our lines, or a stop or restart is
// requested. `running` follows THREADS changes across sessions.
SessionEnd supervise(int slot, const std::string& label, bool redirected, mining::WorkerSet& workers,
                     int& running) {
  int64_t mark = platform::now_seconds();
  BlockAnnouncer blocks;
  PrimaryCheck primary;
  const bool on_secondary = slot == 1 && N.ep_count == 2 && !redirected;
  if (on_secondary) primary.schedule_from_now();
  while (N.alive.load()) {
    if (g_stop.load() || g_restart_req.load()) break;
    if (reconnect_requested()) return SessionEnd::kReconnectRequested;
    mining::FoundShare share;
    if (mining::g_found_shares.pop(&share, kSupervisePeriod)) {
      const NetEnd sent = submit_found(share, write_live);
      if (sent == NetEnd::kTimedOut) {
        std::fprintf(stderr, "[pool] %s took no data for %d s (it stopped reading); reconnecting\n",
                     label.c_str(), kWriteStallMs / 1000);
        break;
      }
      if (sent != NetEnd::kOk) break;  // closed or stopped: the reader or the loop says so
      if (share.block) blocks.submitted(share);
    }
    blocks.tick();
    const int interval = G.stats_interval > 0 ? G.stats_interval : 10;
    if (platform::now_seconds() - mark >= interval) {
      print_stats();
      if (const uint64_t dropped = mining::g_found_shares.take_dropped())
        std::fprintf(stderr,
                     "[warn] %" PRIu64 " share(s) dropped: found faster than they could be sent\n",
                     dropped);
      mark = platform::now_seconds();
    }
    const int32_t want = g_want_threads.load();
    if (want > 0 && want != running) {
      g_want_threads.exchange(0);
      mining::stop_workers(workers);
      workers = mining::spawn_workers(want);
      std::fprintf(stderr, "[ctrl] now running %d thread(s)\n", want);
      running = want;
    }
    if (on_secondary) {
      if (primary.primary_back()) {
        std::fprintf(stderr, "[pool] the primary %s answers again; moving back to it\n",
                     endpoint_label(N.ep[0]).c_str());
        return SessionEnd::kPrimaryBack;
      }
      primary.maybe_start();
    }
  }
  return SessionEnd::kDropped;
}

}  // namespace

void net_reader_fn(std::vector<std::string> kept, std::string label) {
  for (const std::string& line : kept) handle_pool_line(line.c_str(), static_cast<int>(line.size()), 0);
  const int slot = g_slot.load();
  char buf[kLineBufferSize];
  for (;;) {
    const LineRead r = net_read_line(slot, buf, g_timeouts.silence_s * 1000);
    if (r.end == NetEnd::kTimedOut) {
      // A pool that stays connected but sends nothing has lost the miner:
      // its job is stale by now.
      std::fprintf(stderr, "[pool] no line from %s for %d s; reconnecting\n", label.c_str(),
                   g_timeouts.silence_s);
      break;
    }
    if (r.end != NetEnd::kOk) break;
    handle_pool_line(buf, r.len, r.over);
  }
  N.alive.exchange(0);
}

void run_session(int threads, double difficulty) {
  int running = threads;
  int first = 0;  // the endpoint tried first: the primary, unless it keeps failing
  int failures[2] = {0, 0};
  FailureReporter reasons;
  // Where a pool's client.reconnect sends the next connection, on the slot
  // it came from; once that connection ends, the configured servers again.
  std::optional<Endpoint> redirect;
  int redirect_slot = 0;
  while (!g_stop.load()) {
    int slot;
    Endpoint ep{};
    const bool redirected = redirect.has_value();
    if (redirected) {
      slot = redirect_slot;
      ep = *redirect;
      redirect.reset();
      std::string why;
      if (!net_connect(slot, ep, g_stop, &why)) {
        if (g_stop.load()) return;
        std::fprintf(stderr, "[pool] %s: %s; back to the configured servers\n", endpoint_label(ep).c_str(),
                     why.c_str());
        first = 0;
        continue;
      }
    } else {
      slot = connect_endpoints(first, reasons);
      if (g_stop.load()) {
        if (slot >= 0) net_close(slot);
        return;
      }
      if (slot < 0) {
        std::fprintf(stderr, "connect failed on all configured endpoints; retrying in 5s\n");
        wait_unless_stopped(5);
        continue;
      }
      ep = N.ep[slot];
    }

    g_slot.store(slot);
    const std::string label = endpoint_label(ep);
    std::vector<std::string> kept;
    Subscription sub;
    if (!do_subscribe_authorize(slot, g_worker, g_password, &kept, &sub, handshake_settings(label, &g_stop))) {
      // A TLS server closes on a plain client, or waits for a ClientHello
      // that never comes: nothing at all came back. Asking it in TLS tells.
      const bool silent_plain = !ep.tls && !net_received_anything(slot);
      net_close(slot);
      if (g_stop.load()) return;
      if (redirected) {
        std::fprintf(stderr, "[pool] the handshake with %s failed; back to the configured servers\n",
                     label.c_str());
        first = 0;
        continue;
      }
      // Asked at most once a minute per server: the answer does not change often.
      static int64_t last_probe_ms[2] = {-60000, -60000};
      const bool probe = silent_plain && platform::steady_ms() - last_probe_ms[slot] >= 60000;
      if (probe) last_probe_ms[slot] = platform::steady_ms();
      if (probe && net_server_speaks_tls(ep))
        reasons.failed(slot, speaks_tls_reason(label));
      if (g_stop.load()) return;
      // A pool that accepts TCP but refuses every handshake is as good as
      // down: after a few in a row, the other endpoint gets its turn.
      if (++failures[slot] >= kHandshakeFailuresBeforeFailover && N.ep_count == 2) {
        failures[slot] = 0;
        first = 1 - slot;
        std::fprintf(stderr, "[pool] %s failed the handshake %d times in a row; trying %s\n", label.c_str(),
                     kHandshakeFailuresBeforeFailover, endpoint_label(N.ep[first]).c_str());
      }
      wait_unless_stopped(5);
      continue;
    }
    if (!redirected) failures[slot] = 0;
    mining::set_extranonce(sub.extranonce);
    mining::g_version_mask.store(sub.version_mask, std::memory_order_relaxed);
    g_status.connected_to(slot);
    std::fprintf(stderr, "connected to %s:%d, worker=%s%s\n", ep.host, ep.port, g_worker, ep.tls ? " (TLS)" : "");

    reset_session_state(difficulty);
    std::thread reader(net_reader_fn, std::move(kept), label);
    mining::WorkerSet workers = mining::spawn_workers(running);
    const SessionEnd end = supervise(slot, label, redirected, workers, running);

    // Workers first, then the socket (which wakes the reader), then the reader.
    mining::stop_workers(workers);
    net_shutdown(slot);
    reader.join();
    net_close(slot);
    g_status.disconnected();
    if (g_stop.load()) return;
    first = 0;  // after a drop (or with the primary back) the primary comes first again
    if (end == SessionEnd::kReconnectRequested) {
      const std::optional<ReconnectRequest> request = take_reconnect_request();
      Endpoint next = ep;  // the same server, or the one the pool names, with this TLS setting
      if (request && !request->same_server) {
        std::snprintf(next.host, sizeof next.host, "%s", request->host.c_str());
        next.port = request->port;
      }
      const int wait_s = request ? request->wait_s : 0;
      std::fprintf(stderr, "[pool] %s asked to reconnect: connecting to %s%s in %d s\n", label.c_str(),
                   endpoint_label(next).c_str(), next.tls ? " (TLS)" : "", wait_s);
      wait_unless_stopped(wait_s);
      redirect = next;
      redirect_slot = slot;
      continue;
    }
    std::fprintf(stderr, "disconnected; reconnecting...\n");
    wait_unless_stopped(2);
  }
}

}  // namespace stratum
