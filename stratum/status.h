// What the session and the message reader publish for the monitoring API:
// the figures that otherwise live under G.lock or only in the session
// thread's locals. Writers: the session thread and the message reader.
// Reader: the API thread. Everything is an atomic except the job id, which
// has a short lock of its own that workers and the session thread never take.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "mining/job.h"
#include "stratum/network.h"

namespace stratum {

// Submit-to-reply latency of shares, as a fixed-bucket histogram. record()
// may be called from any thread; the counters are relaxed atomics, so a
// reader may see a count and a sum from slightly different moments.
class LatencyHistogram {
 public:
  // Upper bounds of the buckets, in seconds; a further bucket holds the rest.
  static constexpr std::array<double, 11> kBounds = {0.005, 0.01, 0.025, 0.05, 0.1, 0.25,
                                                     0.5,   1.0,  2.5,   5.0,  10.0};
  static constexpr size_t kBuckets = kBounds.size() + 1;

  // One reply that came `seconds` after its submit. A value equal to a
  // bound belongs to that bound's bucket; negative values count as 0.
  void record(double seconds);

  // Observations in bucket i alone (not cumulative); i == kBounds.size() is
  // the bucket above the last bound.
  uint64_t bucket(size_t i) const { return counts_[i].load(std::memory_order_relaxed); }
  // Sum of all recorded values, in seconds (kept in whole microseconds).
  double sum_seconds() const;

 private:
  std::array<std::atomic<uint64_t>, kBuckets> counts_{};
  std::atomic<uint64_t> sum_us_{0};
};

struct SessionStatus {
  // The share difficulty in force, written wherever G.share_diff is written.
  std::atomic<double> share_diff{0.0};
  // The slot of the live connection, -1 before the first one. With
  // `connected` 0 it names the connection last used.
  std::atomic<int32_t> slot{-1};
  // 1 from a completed handshake until that connection is torn down.
  std::atomic<int32_t> connected{0};
  // Connections completed after the first one.
  std::atomic<uint32_t> reconnects{0};
  // steady_ms() when the current job arrived; 0 while there is none.
  std::atomic<int64_t> job_arrived_ms{0};
  // steady_ms() when this process started (static initialisation).
  const int64_t started_ms;
  // steady_ms() when the first session's handshake completed, 0 before:
  // its workers start right after, and no hash is counted before then, so
  // rates before a whole statistics interval are over the time since.
  std::atomic<int64_t> first_session_ms{0};
  // Submit-to-reply latency of shares.
  LatencyHistogram share_latency;

  SessionStatus();

  // Session thread, once the handshake on `slot` with the server `ep`
  // succeeded (a configured one, or where a client.reconnect sent the miner).
  void connected_to(int32_t slot_index, const Endpoint& ep);
  // The server of the live connection, or of the one last used; false
  // before the first connection.
  bool copy_endpoint(Endpoint* out);
  // Session thread, after the connection was torn down: no connection, no job.
  void disconnected();
  // Message reader, after a job was published to the workers.
  void job_arrived(const char* job_id);
  // The current job's id into out (size bytes, always terminated); empty
  // when there is none.
  void copy_job_id(char* out, size_t size);

 private:
  std::mutex job_id_lock_;  // guards job_id_ only
  char job_id_[mining::kMaxJobId + 1] = "";
  std::mutex endpoint_lock_;  // guards endpoint_ and has_endpoint_ only
  Endpoint endpoint_{};
  bool has_endpoint_ = false;
};
static_assert(std::atomic<double>::is_always_lock_free);
static_assert(std::atomic<int64_t>::is_always_lock_free);

extern SessionStatus g_status;

}  // namespace stratum
