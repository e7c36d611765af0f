// What a fleet dashboard follows besides the counters of G: the last events
// of the run (connections, failovers, rejected shares, blocks, control
// commands), and per configured server its attempts, its failures by
// reason, its last accepted share and its share latency. Written by the
// session thread, the message reader and the control console; read by the
// API threads. The event list has a short lock of its own that no worker
// takes; everything else is a relaxed atomic.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "stratum/connection_policy.h"
#include "stratum/status.h"

namespace stratum {

// Why a connection attempt, or a session before it was of use, failed.
enum class FailureReason {
  kRefused,           // the connection was refused or reset
  kTimeout,           // no answer to the connect within its deadline
  kLookup,            // the name could not be resolved
  kTls,               // the TLS handshake or the certificate check failed
  kHandshake,         // subscribe/authorize failed
  kClosedBeforeWork,  // the pool closed the session before sending a job
  kStalled,           // the pool stopped reading our lines
  kSilent,            // the pool sent nothing for --pool-timeout seconds
  kRedirect,          // the server a client.reconnect named failed
};
inline constexpr size_t kFailureReasons = 9;
// The label text of a reason ("refused", "closed_before_work").
const char* failure_reason_name(FailureReason reason);
// The reason of a failed connect, from its description and the TLS setting:
// what net_connect says in words, sorted into the reasons above.
FailureReason connect_failure_reason(const std::string& why, bool tls);

// The figures of one configured server (slot 0 the primary, 1 the secondary).
struct ServerFigures {
  std::atomic<uint64_t> attempts{0};  // connection attempts (a client.reconnect's server not counted)
  std::array<std::atomic<uint64_t>, kFailureReasons> failures{};
  // Wall-clock seconds of the last accepted share on it; 0: none yet.
  std::atomic<int64_t> last_accepted_unix{0};
  // Its pool's verdicts (rejected counts duplicates too) and the difficulty
  // of what it accepted.
  std::atomic<uint64_t> accepted{0};
  std::atomic<uint64_t> rejected{0};
  std::atomic<uint64_t> stale{0};
  std::atomic<double> accepted_difficulty{0.0};
  LatencyHistogram share_latency;
};

struct Event {
  int64_t unix_seconds = 0;
  std::string kind;  // "connected", "disconnected", "failover", "failback", "redirect",
                     // "rejected", "block", "pause", "resume", "threads"
  std::string text;
};

class EventLog {
 public:
  static constexpr size_t kKept = 20;

  // Any thread: one event now. The oldest beyond kKept is forgotten.
  void add(const char* kind, std::string text);
  // The kept events, oldest first.
  std::vector<Event> recent() const;

 private:
  mutable std::mutex lock_;  // guards the fields below only
  std::array<Event, kKept> ring_{};
  size_t next_ = 0;
  size_t count_ = 0;
};

// How often each reason was given for refused shares: the first kReasons
// distinct texts, the rest under "other". Any thread.
class RefusalTally {
 public:
  static constexpr size_t kReasons = 16;
  void add(const std::string& reason);
  std::vector<std::pair<std::string, uint64_t>> counts() const;

 private:
  mutable std::mutex lock_;  // guards counts_ only
  std::vector<std::pair<std::string, uint64_t>> counts_;
};

struct FleetStatus {
  ServerFigures servers[2];
  std::atomic<uint64_t> failovers{0};  // moves from one configured server to the other
  std::atomic<uint64_t> failbacks{0};  // moves back to the primary once it answers again
  // The connection policy's state (PolicyState), as its trace reports it.
  std::atomic<int32_t> policy_state{static_cast<int32_t>(PolicyState::kReady)};
  // The configured slot of the attempt under way; -1 for a redirect's.
  std::atomic<int32_t> attempt_slot{0};
  // Sum of the difficulty of every accepted share: difficulty x 2^32 hashes
  // is what the pool credits, so its rate is the pool's view of the hash rate.
  std::atomic<double> accepted_difficulty{0.0};
  EventLog events;
  RefusalTally refusals;

  PolicyState state() const { return static_cast<PolicyState>(policy_state.load(std::memory_order_relaxed)); }
  void set_state(PolicyState s) { policy_state.store(static_cast<int32_t>(s), std::memory_order_relaxed); }
  // Failing over: the attempt or session under way is on the secondary.
  bool failing_over() const { return attempt_slot.load(std::memory_order_relaxed) > 0; }
  // Message reader: a share on `slot` was accepted at `difficulty`.
  void share_accepted(int slot, double difficulty);
  // Message reader: the pool on `slot` refused a share (`verdict`
  // "rejected", "stale" or "duplicate") for `reason`.
  void share_refused(int slot, const char* verdict, const std::string& job_id, const std::string& reason);
  // The failure of an attempt on a configured slot.
  void failed(int slot, FailureReason reason);
  // Session thread: a session started on `slot`; counts a failover when it
  // is not the configured server of the session before (the primary before
  // the first), a fail-back when it is the primary again. `redirected`: a
  // client.reconnect's server, which moves neither.
  void session_on(int slot, bool redirected);

  // The session loop's hooks, each with the policy's step it is about.
  // The policy moved (its trace).
  void policy_moved(const PolicyTransition& t) { set_state(t.to); }
  // A connection is to be opened (an attempt of a configured server, or a
  // redirect's).
  void attempt_started(const PolicyStep& step);
  // It could not be opened (`why` as net_connect says it), or its handshake
  // failed; nothing is counted once a stop was asked for.
  void connect_failed(const PolicyStep& step, const std::string& why, bool stopping);
  void handshake_failed(const PolicyStep& step, bool stopping);
  // The handshake succeeded: the session on `label` runs.
  void session_started(const PolicyStep& step, const std::string& label);
  // The session ended so; `had_work`: a job had arrived on it.
  void session_ended(const PolicyStep& step, const std::string& label, SessionEnd end, bool had_work);

 private:
  int last_slot_ = 0;  // session thread only
};

extern FleetStatus g_fleet;

}  // namespace stratum
