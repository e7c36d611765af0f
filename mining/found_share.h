// The found-share queue: how the workers hand shares to the session thread,
// which sends them to the pool. Threads: the workers push, the session thread
// (or the benchmark) pops and clears.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "mining/job.h"

namespace mining {

// A share as a worker found it: what the submit line needs, and for the
// operator's messages its digest and whether it is a block candidate.
struct FoundShare {
  uint32_t nonce = 0;
  char job_id[kMaxJobId + 1] = "";
  char ntime_hex[9] = "";
  char en2hex[2 * kMaxExtranonce + 1] = "";  // the extranonce2 bytes in lowercase hex
  uint8_t digest[32] = {};
  bool block = false;   // the digest also meets the network target
  bool rolled = false;  // version rolling is on: the submit carries version_bits
  // The version bits the worker changed (rolled version XOR the job's own):
  // the pool XORs (or ORs) them into the job's version to rebuild the header.
  uint32_t version_bits = 0;
  int64_t found_ns = 0; // platform::steady_ns() at the find, for the find-to-submit delay
};

// Bounded hand-off from the workers to the session thread. Finds are rare
// next to hashes (at most a few hundred a second), so one short mutex per
// push costs the hash loop nothing; the session thread sleeps on a condition
// variable and wakes as soon as a share is queued.
//
// What is kept when the pool cannot take shares as fast as they are found:
// at most kCapacity shares, the newest ones, except that block candidates
// push ordinary shares out first and may fill the queue up to kBlockLimit.
// Only a queue holding kBlockLimit candidates drops a candidate: its oldest
// (the one most likely stale by now). Where every share is a candidate (a
// network easier than the share target, such as regtest) that bound is
// reached. Every share dropped is counted, and the candidates among them.
class FoundShareQueue {
 public:
  // Shares kept while the session thread is busy (a slow write, a reconnect).
  static constexpr size_t kCapacity = 256;
  // Block candidates kept at most (about 6 MB of shares).
  static constexpr size_t kBlockLimit = 16384;

  // Worker threads. Queues the share, dropping one as described above when
  // the queue is full.
  void push(const FoundShare& share);

  // Session thread: takes the oldest share, waiting at most `wait` for one.
  bool pop(FoundShare* out, std::chrono::milliseconds wait);

  // Drops every queued share without counting it (the benchmark's, and
  // tests').
  void clear();

  // What drop_left_behind dropped.
  struct LeftBehind {
    uint64_t shares = 0;
    uint64_t blocks = 0;  // the block candidates among them
    FoundShare block;     // the newest of those, when there was one
  };
  // Session thread, once a connection has ended: drops every queued share
  // (each carries that connection's extranonce1 and job, so the next pool
  // session could only reject it) and counts them in dropped_total and
  // dropped_blocks_total; take_dropped, which counts what a full queue
  // dropped, leaves them out.
  LeftBehind drop_left_behind();

  // Shares dropped because the queue was full, since the last call; with
  // `blocks`, the block candidates among them.
  uint64_t take_dropped(uint64_t* blocks = nullptr);
  // The same for the life of the process; any thread (atomics, relaxed).
  uint64_t dropped_total() const { return dropped_total_.load(std::memory_order_relaxed); }
  uint64_t dropped_blocks_total() const { return dropped_blocks_total_.load(std::memory_order_relaxed); }

  size_t size();

 private:
  void count_drop(bool block);  // under lock_

  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<FoundShare> shares_;
  uint64_t dropped_ = 0;
  uint64_t dropped_blocks_ = 0;
  std::atomic<uint64_t> dropped_total_{0};
  std::atomic<uint64_t> dropped_blocks_total_{0};
};

extern FoundShareQueue g_found_shares;

// The share for a worker's job copy and a hit: job id, ntime and extranonce2
// as the submit line echoes them.
// With version_mask nonzero, the share carries the version bits the worker
// changed: job.version (the rolled version it was hashed with) XOR
// base_version (the job's own).
FoundShare make_found_share(const Job& job, uint32_t nonce, const uint8_t digest[32], bool block,
                            uint32_t version_mask = 0, uint32_t base_version = 0);

}  // namespace mining
