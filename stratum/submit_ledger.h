// The submits the pool has not answered yet, by request id, so that a reply
// is counted only when it answers one of our own shares, and only once.
// Threads: the session thread records submits, the message reader takes the
// answered ones; both under the ledger's own short lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace stratum {

// The first mining.submit id. Submit ids then increase by one for the life
// of the process, above the handshake's requests (1 to 9).
inline constexpr int64_t kFirstSubmitId = 100;

struct PendingSubmit {
  int64_t id = 0;
  std::string job_id;
  uint32_t nonce = 0;
  int64_t sent_ms = 0;  // steady clock
  double difficulty = 0;  // the share difficulty in force when it was sent
  int slot = -1;          // the endpoint slot it was sent on
};

class SubmitLedger {
 public:
  // Submits kept waiting for a reply; past this the oldest is forgotten (a
  // pool that answers nothing must not grow the miner without bound), and
  // counted: a late reply to it then moves no counter.
  static constexpr size_t kMaxPending = 4096;

  // The id for the next submit.
  int64_t next_id();
  // A submit went out with this id.
  void sent(PendingSubmit submit);
  // The submit a reply with this id answers, taken out of the ledger; nothing
  // for an id we never sent or one already answered.
  std::optional<PendingSubmit> answered(int64_t id);
  // Forgets every open submit (the connection they went out on is gone, and
  // with it any reply); these are not counted as forgotten.
  void clear();
  size_t pending();
  // Replies that answered an open submit, for the life of the process.
  uint64_t answered_total();
  // Submits forgotten at the bound since the last call.
  uint64_t take_forgotten();
  // The same for the life of the process; any thread, without the lock
  // (the API thread reads it).
  uint64_t forgotten_total() const { return forgotten_total_.load(std::memory_order_relaxed); }

 private:
  std::mutex lock_;
  int64_t next_ = kFirstSubmitId;
  std::deque<PendingSubmit> open_;  // in id order
  uint64_t answered_ = 0;
  uint64_t forgotten_ = 0;        // since take_forgotten
  std::atomic<uint64_t> forgotten_total_{0};
};

extern SubmitLedger g_submits;

}  // namespace stratum
