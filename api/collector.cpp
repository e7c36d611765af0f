#include "api/collector.h"

#include "api/router.h"

#include <atomic>

#include "mining/engine.h"
#include "mining/found_share.h"
#include "mining/sha256d.h"
#include "mining/state.h"
#include "mining/thread_hashes.h"
#include "mining/workers.h"
#include "platform/clock.h"
#include "platform/cpu.h"
#include "stratum/credentials.h"
#include "stratum/events.h"
#include "stratum/network.h"
#include "stratum/status.h"
#include "stratum/submit_ledger.h"

#ifndef VORN_VERSION
#error "VORN_VERSION must be defined by the build"
#endif

namespace api {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

int64_t stats_interval_ms() {
  const int seconds = mining::G.stats_interval > 0 ? mining::G.stats_interval : 10;
  return static_cast<int64_t>(seconds) * 1000;
}

void read_thread_counters(uint64_t (&out)[mining::kMaxWorkerThreads]) {
  for (int i = 0; i < mining::kMaxWorkerThreads; ++i) out[i] = mining::g_thread_hashes[i].hashes.load(kRelaxed);
}

// Counters only grow; a difference that would be negative is 0.
double per_second(uint64_t later, uint64_t earlier, int64_t ms) {
  if (ms <= 0 || later < earlier) return 0.0;
  return static_cast<double>(later - earlier) * 1000.0 / static_cast<double>(ms);
}

HistogramSnapshot latency_snapshot(const stratum::LatencyHistogram& h) {
  HistogramSnapshot out;
  out.bounds.assign(h.kBounds.begin(), h.kBounds.end());
  uint64_t running = 0;
  for (size_t i = 0; i < h.kBuckets; ++i) {
    running += h.bucket(i);
    out.cumulative.push_back(running);
  }
  out.sum = h.sum_seconds();
  return out;
}

}  // namespace

void RateSampler::observe(int64_t now_ms, uint64_t total, const uint64_t* per_thread, size_t count) {
  latest_.ms = now_ms;
  latest_.total = total;
  latest_.per_thread.assign(per_thread, per_thread + count);
  if (samples_ > 0 && now_ms - newer_.ms < interval_ms_) return;
  if (samples_ > 0) std::swap(older_, newer_);
  newer_ = latest_;
  if (samples_ < 2) ++samples_;
}

double RateSampler::rate() const {
  if (samples_ == 0) return 0.0;
  return per_second(later().total, earlier().total, later().ms - earlier().ms);
}

double RateSampler::thread_rate(size_t index) const {
  if (samples_ == 0 || index >= later().per_thread.size() || index >= earlier().per_thread.size()) return 0.0;
  return per_second(later().per_thread[index], earlier().per_thread[index], later().ms - earlier().ms);
}

Collector::Collector() : sampler_(stats_interval_ms()) { tick(); }

void Collector::tick() {
  const int64_t start_ms = stratum::g_status.first_session_ms.load(kRelaxed);
  if (start_ms == 0) return;
  uint64_t counts[mining::kMaxWorkerThreads];
  const int64_t now_ms = platform::steady_ms();
  const int64_t now_unix = platform::now_seconds();
  if (sampler_.empty()) {
    const uint64_t zero[mining::kMaxWorkerThreads] = {};
    sampler_.observe(start_ms, 0, zero, mining::kMaxWorkerThreads);
    history_.observe({start_ms, now_unix - (now_ms - start_ms) / 1000, 0, 0.0});
  }
  read_thread_counters(counts);
  const uint64_t hashes = mining::G.hashes.load(kRelaxed);
  sampler_.observe(now_ms, hashes, counts, mining::kMaxWorkerThreads);
  history_.observe({now_ms, now_unix, hashes, stratum::g_fleet.accepted_difficulty.load(kRelaxed)});
}

void Collector::collect_fleet(MetricsSnapshot& s) const {
  const stratum::FleetStatus& f = stratum::g_fleet;
  s.hashrate_10s = history_.hashrate(10000);
  s.hashrate_1m = history_.hashrate(60000);
  s.hashrate_15m = history_.hashrate(900000);
  s.effective_1m = history_.effective_hashrate(60000);
  s.effective_15m = history_.effective_hashrate(900000);
  s.accepted_difficulty = f.accepted_difficulty.load(kRelaxed);
  s.now_unix = platform::now_seconds();
  s.worker = stratum::g_worker;
  s.stats_interval = mining::G.stats_interval > 0 ? mining::G.stats_interval : 10;
  s.system = platform::system_name();
  const int32_t live = stratum::g_status.slot.load(kRelaxed);
  const bool healthy = s.connected && s.has_job && s.job_age_seconds < kMaxHealthyJobAgeSeconds;
  for (int i = 0; i < stratum::N.ep_count && i < 2; ++i) {
    const stratum::ServerFigures& figures = f.servers[i];
    ServerSnapshot server;
    server.server = std::string(stratum::N.ep[i].host) + ":" + std::to_string(stratum::N.ep[i].port);
    server.tls = stratum::N.ep[i].tls != 0;
    server.live = s.connected && live == i;
    server.up = healthy && live == i;
    server.accepted = figures.accepted.load(kRelaxed);
    server.rejected = figures.rejected.load(kRelaxed);
    server.stale = figures.stale.load(kRelaxed);
    server.accepted_difficulty = figures.accepted_difficulty.load(kRelaxed);
    server.attempts = figures.attempts.load(kRelaxed);
    for (size_t r = 0; r < stratum::kFailureReasons; ++r) server.failures[r] = figures.failures[r].load(kRelaxed);
    server.last_accepted_unix = figures.last_accepted_unix.load(kRelaxed);
    server.share_latency = latency_snapshot(figures.share_latency);
    s.servers.push_back(std::move(server));
  }
  s.failovers = f.failovers.load(kRelaxed);
  s.failbacks = f.failbacks.load(kRelaxed);
  s.policy_state = f.state();
  s.failing_over = f.failing_over();
  s.history = history_.points();
  s.events = f.events.recent();
  s.refusals = f.refusals.counts();
}

MetricsSnapshot Collector::collect() {
  tick();
  const int64_t now = platform::steady_ms();
  stratum::SessionStatus& st = stratum::g_status;
  MetricsSnapshot s;

  s.version = VORN_VERSION;
  const mining::kernels::Kernel* kernel = mining::g_fast_engine ? mining::g_fast_kernel : nullptr;
  s.engine = !mining::g_fast_engine ? "ref" : (kernel ? kernel->name : "evp");
  s.kernel = kernel ? kernel->name : "none";

  s.uptime_seconds = static_cast<double>(now - st.started_ms) / 1000.0;
  s.hashes = mining::G.hashes.load(kRelaxed);
  s.hashrate = sampler_.rate();
  s.threads = mining::g_running_threads.load(kRelaxed);
  for (int i = 0; i < s.threads && i < mining::kMaxWorkerThreads; ++i)
    s.thread_hashrates.push_back(sampler_.thread_rate(static_cast<size_t>(i)));

  s.accepted = mining::G.accepted.load(kRelaxed);
  s.rejected = mining::G.rejected.load(kRelaxed);
  s.stale = mining::G.stale.load(kRelaxed);
  s.duplicate = mining::G.dup.load(kRelaxed);
  s.blocks = mining::G.blocks.load(kRelaxed);
  s.blocks_accepted = mining::G.blocks_accepted.load(kRelaxed);
  s.blocks_rejected = mining::G.blocks_rejected.load(kRelaxed);
  s.reconnects = st.reconnects.load(kRelaxed);
  s.share_difficulty = st.share_diff.load(kRelaxed);
  s.shares_dropped = mining::g_found_shares.dropped_total();
  s.block_candidates_dropped = mining::g_found_shares.dropped_blocks_total();
  s.submits_forgotten = stratum::g_submits.forgotten_total();

  // The server connected to (where a client.reconnect sent the miner, too);
  // before the first connection the primary (N.ep is written before any
  // thread starts).
  stratum::Endpoint ep{};
  const bool known = st.copy_endpoint(&ep);
  if (!known && stratum::N.ep_count > 0) ep = stratum::N.ep[0];
  if (known || stratum::N.ep_count > 0) {
    s.endpoint = std::string(ep.host) + ":" + std::to_string(ep.port);
    s.tls = ep.tls != 0;
  }
  s.connected = st.connected.load(kRelaxed) != 0;

  const int64_t arrived = st.job_arrived_ms.load(kRelaxed);
  s.has_job = arrived != 0;
  if (s.has_job) {
    char id[mining::kMaxJobId + 1];
    st.copy_job_id(id, sizeof id);
    s.job_id = id;
    s.job_age_seconds = now > arrived ? static_cast<double>(now - arrived) / 1000.0 : 0.0;
  }
  s.paused = mining::g_paused.load(kRelaxed) != 0;
  s.share_latency = latency_snapshot(st.share_latency);
  collect_fleet(s);
  return s;
}

}  // namespace api
