#include "stratum/session.h"

#include <cstdio>
#include <mutex>
#include <thread>

#include "mining/found_share.h"
#include "mining/state.h"
#include "mining/targets.h"
#include "mining/workers.h"
#include "platform/clock.h"
#include "stratum/credentials.h"
#include "stratum/handshake.h"
#include "stratum/network.h"
#include "stratum/pool_messages.h"
#include "stratum/statistics.h"
#include "stratum/submit.h"
#include "stratum/transport.h"

namespace stratum {

std::atomic<int32_t> g_restart_req{0};
std::atomic<int32_t> g_want_threads{0};

namespace {

using mining::G;

constexpr unsigned kSupervisePeriodUs = 20000;

// Sleeps up to `seconds`, in short steps, returning early once a stop is
// requested: a user pressing Ctrl-C expects the miner gone at once.
void wait_unless_stopped(int seconds) {
  for (int step = 0; step < seconds * 10 && !g_stop.load(); ++step) platform::sleep_ms(100);
}

int write_live(const char* line) { return net_write(g_slot.load(), line); }

// Tries the configured endpoints in order, the primary first; the slot of the
// first that connects, or -1.
int connect_first_endpoint() {
  for (int i = 0; i < N.ep_count; ++i)
    if (net_connect(i, N.ep[i])) return i;
  return -1;
}

// What every session starts from: the starting share target (the pool's
// first mining.set_difficulty replaces it), no job yet, no share left over
// from the previous connection (it carries that connection's extranonce1 and
// job, so the new pool session could only reject it). No other thread runs.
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
  G.has_job.exchange(0);
  mining::clear_found_share();
  N.alive.exchange(1);
  g_restart_req.exchange(0);
}

// The running session: submits found shares, prints the statistics line and
// obeys the control flags, until the connection drops or a stop or restart
// is requested. `running` follows THREADS changes across sessions.
void supervise(mining::WorkerSet& workers, int& running) {
  int64_t mark = platform::now_seconds();
  while (N.alive.load()) {
    if (g_stop.load() || g_restart_req.load()) break;
    if (mining::found_share_waiting()) {
      submit_found(mining::copy_found_share(), write_live);
      mining::clear_found_share();
    }
    const int interval = G.stats_interval > 0 ? G.stats_interval : 10;
    if (platform::now_seconds() - mark >= interval) {
      print_stats();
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
    platform::sleep_us(kSupervisePeriodUs);
  }
}

}  // namespace

void net_reader_fn(std::vector<std::string> kept) {
  for (const std::string& line : kept) handle_pool_line(line.c_str(), static_cast<int>(line.size()), 0);
  const int slot = g_slot.load();
  char buf[kLineBufferSize];
  for (;;) {
    int32_t over = 0;
    const int len = net_readline(slot, buf, over);
    if (len < 0) break;
    handle_pool_line(buf, len, over);
  }
  N.alive.exchange(0);
}

void run_session(int threads, double difficulty) {
  int running = threads;
  while (!g_stop.load()) {
    const int slot = connect_first_endpoint();
    if (slot < 0) {
      std::fprintf(stderr, "connect failed on all configured endpoints; retrying in 5s\n");
      wait_unless_stopped(5);
      continue;
    }

    g_slot.store(slot);
    std::vector<std::string> kept;
    if (!do_subscribe_authorize(slot, g_worker, g_password, &kept)) {
      net_close(slot);
      wait_unless_stopped(5);
      continue;
    }
    const Endpoint& ep = N.ep[slot];
    std::fprintf(stderr, "connected to %s:%d, worker=%s%s\n", ep.host, ep.port, g_worker,
                 ep.tls ? " (TLS)" : "");

    reset_session_state(difficulty);
    std::thread reader(net_reader_fn, std::move(kept));
    mining::WorkerSet workers = mining::spawn_workers(running);
    supervise(workers, running);

    // Workers first, then the socket (which wakes the reader), then the reader.
    mining::stop_workers(workers);
    net_shutdown(slot);
    reader.join();
    net_close(slot);
    if (g_stop.load()) return;
    std::fprintf(stderr, "disconnected; reconnecting...\n");
    wait_unless_stopped(2);
  }
}

}  // namespace stratum
