#include "stratum/session.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <thread>

#include "mining/header.h"
#include "mining/hex.h"
#include "mining/state.h"
#include "mining/submission.h"
#include "mining/targets.h"
#include "mining/workers.h"
#include "platform/clock.h"
#include "stratum/handshake.h"
#include "stratum/job_parser.h"
#include "stratum/json_number.h"
#include "stratum/json_reader.h"
#include "stratum/network.h"
#include "stratum/status.h"
#include "stratum/transport.h"

namespace stratum {

std::atomic<int32_t> g_restart_req{0};
std::atomic<int32_t> g_want_threads{0};

namespace {

using mining::G;

// Statistics memory, kept across sessions for the life of the process.
// Session thread only.
uint64_t last_h = 0;
int64_t last_t = 0;

constexpr unsigned kSupervisePeriodUs = 20000;

// Sleeps up to `seconds`, in short steps, returning early once a stop is
// requested: a user pressing Ctrl-C expects the miner gone at once.
void wait_unless_stopped(int seconds) {
  for (int step = 0; step < seconds * 10 && !g_stop.load(); ++step) platform::sleep_ms(100);
}

int write_live(const char* line) { return net_write(g_slot.load(), line); }

void print_stats() {
  const uint64_t h = G.hashes.load(std::memory_order_relaxed);
  const int64_t t = platform::now_seconds();
  double rate = 0.0;
  if (last_t != 0 && t > last_t) rate = static_cast<double>(h - last_h) / static_cast<double>(t - last_t);
  double diff;
  {
    std::lock_guard<std::mutex> guard(G.lock);
    diff = G.share_diff;
  }
  std::fprintf(stderr,
               "[stats] hashrate=%.1f H/s accepted=%lu rejected=%lu stale=%lu dup=%lu blocks=%lu "
               "diff=%.6f\n",
               rate, static_cast<unsigned long>(G.accepted.load()),
               static_cast<unsigned long>(G.rejected.load()), static_cast<unsigned long>(G.stale.load()),
               static_cast<unsigned long>(G.dup.load()), static_cast<unsigned long>(G.blocks.load()), diff);
  last_t = t;
  last_h = h;
}

unsigned long long share_top_limb() {
  std::lock_guard<std::mutex> guard(G.lock);
  return G.share_target.limb[3];
}

void handle_notify(const JsonValue* root) {
  mining::Job job;
  if (!parse_notify_tree(root, job)) {
    std::fprintf(stderr, "[job] malformed/invalid notify, skipped\n");
    return;
  }
  {
    std::lock_guard<std::mutex> guard(G.lock);
    G.job = job;
  }
  G.job_gen.fetch_add(1, std::memory_order_release);
  G.has_job.exchange(1);
  g_status.job_arrived(job.job_id);
  mining::u256 net;
  mining::target_from_compact(net, job.nbits);
  std::fprintf(stderr, "[job] id=%s nbranch=%d bits=%08x net-target top-limb=%016llx share-target top-limb=%016llx\n",
               job.job_id, job.merkle_count, job.nbits, static_cast<unsigned long long>(net.limb[3]),
               share_top_limb());
}

void handle_set_difficulty(const JsonValue* root) {
  const JsonValue* params = jobj(root, "params");
  if (!params || params->type != J_ARR || params->count < 1) return;
  const JsonValue* first = params->items[0];
  double d;
  if (first->type == J_NUM) {
    d = first->num;
  } else if (first->type == J_BOOL) {
    d = first->b ? 1.0 : 0.0;
  } else {
    return;
  }
  if (!(d > 0)) return;
  mining::u256 target;
  mining::target_from_diff(target, d);
  {
    std::lock_guard<std::mutex> guard(G.lock);
    G.share_diff = d;
    G.share_target = target;
  }
  g_status.share_diff.store(d, std::memory_order_relaxed);
  std::fprintf(stderr, "[diff] share difficulty -> %.8f (target top-limb=%016llx)\n", d,
               static_cast<unsigned long long>(target.limb[3]));
}

void handle_set_extranonce(const JsonValue* root) {
  const JsonValue* params = jobj(root, "params");
  uint8_t en1[4];
  if (!params || params->type != J_ARR || params->count < 1 || params->items[0]->type != J_STR ||
      std::strlen(params->items[0]->str) != 8 || mining::from_hex(params->items[0]->str, en1, 4) != 0) {
    std::fprintf(stderr, "[extranonce] malformed mining.set_extranonce, ignored\n");
    return;
  }
  mining::store_en1b(en1);
  if (params->count >= 2) mining::g_en2_len.store(json_int32(params->items[1]));
  std::fprintf(stderr, "[extranonce] updated: en1=%s en2_size=%d\n", params->items[0]->str,
               mining::g_en2_len.load());
}

// A line without a method is the pool's verdict on a submitted share.
void count_reply(const JsonValue* root) {
  const JsonValue* error = jobj(root, "error");
  if (error && error->type != J_NULL) {
    if (error->type == J_ARR && error->count >= 1 &&
        (error->items[0]->type == J_NUM || error->items[0]->type == J_BOOL)) {
      const int32_t code = json_int32(error->items[0]);
      if (code == 21) {
        G.stale.fetch_add(1, std::memory_order_relaxed);
      } else if (code == 22) {
        G.dup.fetch_add(1, std::memory_order_relaxed);
      } else {
        G.rejected.fetch_add(1, std::memory_order_relaxed);
      }
    } else {
      G.rejected.fetch_add(1, std::memory_order_relaxed);
    }
    return;
  }
  const JsonValue* result = jobj(root, "result");
  if (result && (result->type == J_BOOL || result->type == J_NUM || result->type == J_STR))
    G.accepted.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

void handle_pool_line(const char* line, int len, int over) {
  if (over) {
    std::fprintf(stderr, "[warn] oversized line (%d bytes) drained, not parsed\n", len);
    return;
  }
  JsonValue* root = json_parse(line, static_cast<uint32_t>(len));
  if (!root) {
    if (std::strstr(line, "mining.notify")) std::fprintf(stderr, "[job] malformed notify line, skipped\n");
    return;
  }
  const JsonValue* method = jobj(root, "method");
  if (method && method->type == J_STR) {
    if (std::strcmp(method->str, "mining.notify") == 0) {
      handle_notify(root);
    } else if (std::strcmp(method->str, "mining.set_difficulty") == 0) {
      handle_set_difficulty(root);
    } else if (std::strcmp(method->str, "mining.set_extranonce") == 0) {
      handle_set_extranonce(root);
    }
  } else {
    count_reply(root);
  }
  jfree(root);
}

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
    int slot = -1;
    for (int i = 0; i < N.ep_count && slot < 0; ++i)
      if (net_connect(i)) slot = i;
    if (slot < 0) {
      std::fprintf(stderr, "connect failed on all configured endpoints; retrying in 5s\n");
      wait_unless_stopped(5);
      continue;
    }

    g_slot.store(slot);
    std::vector<std::string> kept;
    if (!do_subscribe_authorize(slot, mining::g_worker, g_password, &kept)) {
      net_close(slot);
      wait_unless_stopped(5);
      continue;
    }
    const Endpoint& ep = N.ep[slot];
    std::fprintf(stderr, "connected to %s:%d, worker=%s%s\n", ep.host, ep.port, mining::g_worker,
                 ep.tls ? " (TLS)" : "");
    g_status.connected_to(slot);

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
    // A share still waiting from the previous connection carries that
    // connection's extranonce1 and job: the new pool session could only
    // reject it.
    mining::clear_found_share();
    N.alive.exchange(1);
    g_restart_req.exchange(0);
    std::thread reader(net_reader_fn, std::move(kept));
    mining::WorkerSet workers = mining::spawn_workers(running);
    int64_t mark = platform::now_seconds();

    while (N.alive.load()) {
      if (g_stop.load() || g_restart_req.load()) break;
      if (mining::found_share_waiting()) {
        mining::submit_found(write_live);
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

    mining::stop_workers(workers);
    net_shutdown(slot);
    reader.join();
    net_close(slot);
    g_status.disconnected();
    if (g_stop.load()) return;
    std::fprintf(stderr, "disconnected; reconnecting...\n");
    wait_unless_stopped(2);
  }
}

}  // namespace stratum
