#include "mining/workers.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "mining/engine.h"
#include "mining/hex.h"
#include "mining/extranonce.h"
#include "mining/state.h"
#include "mining/found_share.h"
#include "mining/sha256d.h"
#include "mining/targets.h"
#include "mining/version_rolling.h"
#include "mining/thread_hashes.h"
#include "platform/clock.h"
#include "platform/cpu.h"
#include "platform/threads.h"

namespace mining {

std::atomic<int32_t> t_stop{0};
std::atomic<int32_t> g_paused{0};
int g_affinity = 0;

namespace {

// Where a new worker set starts its extranonce2 counters. A replacement set
// (a THREADS change) on the same job would otherwise hash the very
// (extranonce2, nonce) pairs the old set already did and submit duplicate
// shares; so stop_workers moves it past every value the old set reached.
// Session or benchmark thread only (written after the joins, read by
// spawn_workers before the threads start).
uint64_t g_en2_base = 0;

}  // namespace

namespace {

// Nonces hashed per pass between looks at the share target and the pause flag.
constexpr uint32_t kPassNonces = 4096;
// Hashes are added to the shared counter once this many have accumulated.
constexpr uint64_t kFlushHashes = 4096;

// A worker's private copy of the job and where it stands in it.
struct Position {
  Job job{};
  int32_t gen = 0;        // job generation taken; 0 = none yet
  uint32_t next = 0;      // next nonce to hash
  // The extranonce2 counter. It only ever grows in a thread (a new job takes
  // the next value, it is never reset), so even a job the pool sends again
  // unchanged can never give the same (extranonce2, nonce) pair twice.
  uint64_t en2_counter = 0;
  // Version rolling: the mask in force for this work (0: none), the job's
  // own version, and the step of the rolled version hashed now.
  uint32_t mask = 0;
  uint32_t base_version = 0;
  uint64_t version_step = 0;
  u256 net_target;
  bool header_changed = true;
};

// The versions start over, with the mask in force now. Each thread starts
// at its own step (its index), so the threads spread over the versions from
// the first nonce on; their nonce ranges are disjoint anyway, so no two can
// meet on one (extranonce2, version, nonce).
void restart_versions(Position& p, int index) {
  p.mask = g_version_mask.load(std::memory_order_relaxed);
  p.version_step = p.mask != 0 ? static_cast<uint64_t>(index) % version_steps(p.base_version, p.mask) : 0;
  p.job.version = rolled_version(p.base_version, p.mask, p.version_step);
}

// The end of this thread's nonce range: the next rolled version when there
// is one (only the midstate changes), else the next extranonce2 (a new
// coinbase) with the versions started over. A changed mask starts the versions
// over on a fresh extranonce2, so no (extranonce2, version, nonce) repeats.
void next_work(Position& p, HashEngine& engine, int index) {
  if (p.mask != 0 && p.mask == g_version_mask.load(std::memory_order_relaxed) &&
      p.version_step + 1 < version_steps(p.base_version, p.mask)) {
    ++p.version_step;
    p.job.version = rolled_version(p.base_version, p.mask, p.version_step);
    engine.set_version(p.job.version);
    return;
  }
  ++p.en2_counter;
  restart_versions(p, index);
  p.header_changed = true;
}

void take_job(const Worker& w, Position& p, int32_t gen) {
  {
    std::lock_guard<std::mutex> guard(G.lock);
    p.job = G.job;
  }
  const Extranonce extranonce = current_extranonce();
  std::memcpy(p.job.en1, extranonce.en1, sizeof p.job.en1);
  p.job.en1_len = extranonce.en1_len;
  p.job.en2_len = effective_en2_len(extranonce.en2_len);
  if (p.gen != 0) ++p.en2_counter;  // past the value the previous job was at
  p.base_version = p.job.version;
  restart_versions(p, w.index);
  p.next = w.nonce_start;
  target_from_compact(p.net_target, p.job.nbits);
  p.gen = gen;
  p.header_changed = true;
}

// Adds a thread's unflushed hashes to the process total and to its own count.
void flush_hashes(const Worker& w, uint64_t& unflushed) {
  G.hashes.fetch_add(unflushed, std::memory_order_relaxed);
  count_thread_hashes(w.index, unflushed);
  unflushed = 0;
}

// Queues a batch's hits under one lock; block candidates are counted here,
// as they are queued, and announced by the session thread when it submits
// them.
// `shares` is the thread's room for kScanBatch of them.
void report_hits(const Position& p, const Hit* hits, uint32_t n, FoundShare* shares) {
  if (n == 0) return;
  uint64_t blocks = 0;
  for (uint32_t k = 0; k < n; ++k) {
    shares[k] = make_found_share(p.job, hits[k].nonce, hits[k].digest.data(), hits[k].block_met != 0, p.mask,
                                 p.base_version);
    if (hits[k].block_met) ++blocks;
  }
  g_found_shares.push(shares, n);
  if (blocks) G.blocks.fetch_add(blocks, std::memory_order_relaxed);
}

// What the queue has room for now (a relaxed look, no lock).
HitsKept hits_to_keep() {
  if (!g_found_shares.full_for_shares()) return HitsKept::kAll;
  return g_found_shares.full_for_blocks() ? HitsKept::kNone : HitsKept::kBlocks;
}

// Hits dropped because the queue was full, counted by this thread and
// handed on at most every kDropFlushMs, so that a flood of them costs the
// shared counters a lock now and then rather than one per batch.
constexpr int64_t kDropFlushMs = 50;

struct DroppedHits {
  UnkeptHits pending;
  int64_t flushed_ms = 0;

  void flush() {
    if (pending.shares == 0) return;
    g_found_shares.count_dropped(pending.shares, pending.blocks);
    if (pending.blocks) G.blocks.fetch_add(pending.blocks, std::memory_order_relaxed);
    pending = UnkeptHits{};
  }
  void flush_now_and_then() {
    if (pending.shares == 0) return;
    const int64_t now = platform::steady_ms();
    if (now - flushed_ms < kDropFlushMs) return;
    flushed_ms = now;
    flush();
  }
};

}  // namespace

uint32_t start_nonce(int i, int n) {
  const uint32_t step = static_cast<uint32_t>((uint64_t{1} << 32) / static_cast<uint64_t>(n));
  return static_cast<uint32_t>(i) * step;
}

WorkerSet spawn_workers(int n) {
  if (n < 1) n = 1;
  WorkerSet set;
  set.records = std::make_unique<Worker[]>(static_cast<size_t>(n));
  t_stop.exchange(0);
  for (int i = 0; i < n; ++i) {
    Worker& w = set.records[i];
    w.index = i;
    w.nonce_start = start_nonce(i, n);
    w.nonce_last = i + 1 < n ? start_nonce(i + 1, n) - 1 : 0xFFFFFFFFu;
    w.en2_next = g_en2_base;
  }
  set.threads.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) set.threads.emplace_back(worker_fn, std::ref(set.records[i]));
  g_running_threads.store(n, std::memory_order_relaxed);
  return set;
}

void stop_workers(WorkerSet& set) {
  t_stop.exchange(1);
  for (std::thread& t : set.threads)
    if (t.joinable()) t.join();
  for (int i = 0; i < set.count(); ++i)
    if (set.records[i].en2_next > g_en2_base) g_en2_base = set.records[i].en2_next;
  set.threads.clear();
  set.records.reset();
  g_running_threads.store(0, std::memory_order_relaxed);
}

void worker_fn(Worker& w) {
  HashEngine engine(w);
  if (g_fast_engine && !g_fast_kernel && engine.kind() != HashEngine::Kind::kMidstate)
    std::fprintf(stderr, "thread %d: EVP context alloc failed; falling back to ref engine\n", w.index);
  if (g_affinity && w.index >= 1) platform::pin_current_thread(w.index);

  Position p;
  p.next = w.nonce_start;
  p.en2_counter = w.en2_next;
  uint64_t unflushed = 0;
  DroppedHits dropped;
  Hit hits[kScanBatch];
  std::vector<FoundShare> shares(kScanBatch);

  while (!t_stop.load(std::memory_order_relaxed)) {
    if (g_paused.load(std::memory_order_relaxed)) {
      platform::sleep_ms(50);
      continue;
    }
    const int32_t gen = G.job_gen.load(std::memory_order_acquire);
    if (G.has_job.load(std::memory_order_acquire) && gen != p.gen) take_job(w, p, gen);
    if (p.gen == 0) {
      platform::sleep_ms(10);
      continue;
    }
    u256 share_target;
    {
      std::lock_guard<std::mutex> guard(G.lock);
      share_target = G.share_target;
    }

    // One pass: up to kPassNonces nonces in batches; t_stop and a new job
    // are looked at between batches.
    for (uint32_t done = 0; done < kPassNonces;) {
      if (t_stop.load(std::memory_order_relaxed)) break;
      if (done > 0 && G.job_gen.load(std::memory_order_relaxed) != p.gen) break;
      if (p.header_changed) {
        set_en2_counter(p.job, p.en2_counter);
        engine.prime(p.job);
        p.header_changed = false;
      }
      uint32_t batch = kScanBatch;
      if (batch > kPassNonces - done) batch = kPassNonces - done;
      const uint32_t left_in_range = w.nonce_last - p.next;  // one less than the count
      if (batch - 1 > left_in_range) batch = left_in_range + 1;

      uint32_t hashed = 0;
      const uint32_t n_hits =
          engine.scan(p.next, batch, share_target, p.net_target, hits, &hashed, hits_to_keep(), &dropped.pending);
      report_hits(p, hits, n_hits, shares.data());

      unflushed += hashed;
      if (unflushed >= kFlushHashes) {
        flush_hashes(w, unflushed);
        dropped.flush_now_and_then();
      }
      done += batch;
      if (batch - 1 == left_in_range) {
        // End of this thread's range: new work, back to the start.
        next_work(p, engine, w.index);
        p.next = w.nonce_start;
      } else {
        p.next += batch;
      }
    }
  }
  if (unflushed) flush_hashes(w, unflushed);
  dropped.flush();
  if (p.gen != 0) w.en2_next = p.en2_counter + 1;
}

}  // namespace mining
