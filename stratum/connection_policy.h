// Which server the session connects to next, and when. The session loop
// asks next() for a step (connect to an endpoint, wait, ask a server whether
// it speaks TLS, stop), does it and reports the outcome; every rule of
// failover, fail-back, redirects and retries lives here, apart from the
// sockets, with the clock passed in. Session thread only.
//
// The policy is always in one of the named states of PolicyState, and moves
// between them only through one function that checks the move against the
// table of allowed transitions (an assertion in debug builds) and, when a
// trace is given, reports it with its reason.
//
// The rules:
// - the primary (slot 0) is tried first, then the secondary; when neither
//   connects, "connect failed on all configured endpoints; retrying in 5s";
// - each failed connection gets one line with the reason, the same reason
//   for the same server at most once a minute;
// - a failed handshake waits 5 s; a plain server that sent nothing back is
//   asked, at most once a minute, whether it speaks TLS;
// - work is the sign of a healthy server: a session is healthy from its
//   first job (mining.notify) on. A failed attempt is a failed handshake, a
//   session that ended before its first job (the pool closed it, reset it,
//   went silent, sent only other lines, stopped reading, or redirected the
//   miner), a session the miner ended because the pool stopped reading or
//   went silent before it answered any share, or the third and every later
//   client.reconnect in a row without an accepted share in between. Three
//   failed attempts in a row on one server, and the other one is tried
//   first. A session that had work and ended otherwise clears the count, as
//   do RESTART and the primary's return;
// - after a session ends, 2 s, then the primary first again;
// - while a session runs on the secondary, the primary is checked on the
//   side every primary_check_s seconds; once it has sent a job on the side
//   connection the session moves back. Until the primary has accepted a
//   share after that, one failed attempt sends the miner to the secondary
//   again; and when the primary is left again
//   within an hour of such a move, the interval doubles (up to an hour);
//   an hour of work on the primary brings it back to primary_check_s;
// - a client.reconnect is taken when it arrives: the next connection, and
//   that one only, goes where the pool said, on the slot it came from, after
//   the wait it asked for but at least 1 s, and at least 1, 2, 4 ... 60 s
//   for the 1st, 2nd, 3rd ... redirect in a row without an accepted share;
//   if that connection fails, or once its session ends, the configured
//   servers again;
// - once the stop flag is set, the only step is kStop and nothing more is
//   said.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "stratum/network.h"
#include "stratum/reconnect.h"

namespace stratum {

// How a running session ended.
enum class SessionEnd {
  kClosed,       // the pool closed the connection, or it failed
  kStalled,      // the pool took no data for the write deadline: it stopped reading
  kSilent,       // the pool sent no job, or once it had sent one no line, for --pool-timeout seconds
  kRestart,      // the RESTART command
  kPrimaryBack,  // on the secondary, the primary sent a job on the side check
  kReconnect,    // the pool's client.reconnect
  kStopped,      // a stop request
};

// Where the policy is. Each state says what the session loop is doing, or
// what the next step will be.
enum class PolicyState {
  kReady,         // the next step connects: to a redirect target, or to a configured server
  kWaiting,       // a wait is the next step, or under way
  kConnecting,    // a connection and its handshake were asked for; their outcome is due
  kProbeDue,      // the next step asks the server whether it speaks TLS
  kProbing,       // that question was asked; its answer is due
  kAwaitingWork,  // the handshake succeeded; no job yet
  kMining,        // the session has work
  kStopped,       // a stop was requested: the only step left is kStop
};
inline constexpr int kPolicyStateCount = 8;

// The state's name for traces ("awaiting-work").
const char* policy_state_name(PolicyState state);

// Whether the policy may move from `from` to `to`.
bool policy_transition_allowed(PolicyState from, PolicyState to);

// One move of the policy, with why it happened.
struct PolicyTransition {
  PolicyState from;
  PolicyState to;
  std::string why;
};

// "awaiting-work => waiting (the session ended before its first job)".
std::string describe(const PolicyTransition& t);

// What the session loop does next.
struct PolicyStep {
  enum Action { kConnect, kWait, kProbeTls, kStop };
  Action action = kStop;
  int slot = 0;              // kConnect, kProbeTls: the endpoint slot
  Endpoint endpoint{};       // kConnect, kProbeTls: the server
  bool redirected = false;   // kConnect: the one connection a client.reconnect asked for
  int seconds = 0;           // kWait
  std::string message;       // lines to print first (each ends in a line feed), may be empty
};

class ConnectionPolicy {
 public:
  static constexpr int kFailuresBeforeFailover = 3;
  static constexpr int kRetryAfterConnectS = 5;    // no endpoint connected
  static constexpr int kRetryAfterHandshakeS = 5;  // a failed handshake
  static constexpr int kRetryAfterSessionS = 2;    // a session ended
  static constexpr int64_t kRepeatAfterMs = 60000; // failure lines and TLS probes
  static constexpr int kMinRedirectWaitS = 1;      // the least wait before following a redirect
  static constexpr int kMaxRedirectBackoffS = 60;  // the longest wait redirects in a row grow to
  static constexpr int kRedirectsBeforeCounting = 3;  // the redirect in a row that is a failed attempt
  static constexpr int64_t kHealthyMs = 3600000;   // an hour: a primary this long healthy is trusted again
  static constexpr int64_t kMaxPrimaryCheckMs = 3600000;  // the longest interval the side check grows to

  // Milliseconds of a steady clock.
  using Clock = std::function<int64_t()>;
  // Receives every transition (for --debug-policy style traces and tests).
  using Trace = std::function<void(const PolicyTransition&)>;

  // `endpoints` (count 0 to 2) are copied; `stop` is looked at by next() and
  // by every event.
  ConnectionPolicy(const Endpoint* endpoints, int count, int primary_check_s, const std::atomic<int32_t>& stop,
                   Clock clock, Trace trace = {});

  PolicyState state() const { return state_; }

  // The next step. After kConnect, report its outcome: connect_failed, or
  // handshake_failed, or session_started and later session_ended (with
  // job_received and share_accepted while it runs). After kProbeTls,
  // tls_probed. kWait and kStop need no answer.
  PolicyStep next();

  // The connection could not be opened; `reason` in words for the operator.
  void connect_failed(const std::string& reason);
  // It opened but the handshake failed. `silent_plain`: a plain connection
  // on which nothing at all came back (perhaps a TLS port).
  void handshake_failed(bool silent_plain);
  // The answer to kProbeTls.
  void tls_probed(bool speaks_tls);
  // The handshake succeeded: the session runs.
  void session_started();
  // The session's first job arrived (later ones may be reported too).
  void job_received();
  // The pool accepted a share on the session.
  void share_accepted();
  // While the session runs: true when a side check of the primary is to
  // start now (the session is on the secondary and the interval passed).
  bool primary_check_due();
  // The session ended; `got_reply`: the pool answered at least one share on
  // it; `request`: the pool's client.reconnect, with end kReconnect.
  void session_ended(SessionEnd end, bool got_reply, const std::optional<ReconnectRequest>& request = {});

  // The interval of the side check of the primary now, in milliseconds.
  int64_t primary_check_interval_ms() const { return check_interval_ms_; }

 private:
  struct Attempt {
    int slot = 0;
    Endpoint endpoint{};
    bool redirected = false;
  };

  // What a failed attempt was, for the line that says why the server is left.
  enum FailureKind : unsigned {
    kHandshakeFailure = 1,   // a failed handshake
    kUnansweredFailure = 2,  // stopped reading or went silent before a reply to a share
    kNoWorkFailure = 4,      // a session that ended before its first job
    kRedirectFailure = 8,    // redirects in a row without an accepted share
  };

  // The one way the state changes.
  void go(PolicyState to, const std::string& why);
  // True (and in kStopped) when a stop was requested.
  bool stopping();
  void report(int slot, const std::string& reason);
  // Counts a failed attempt on the current slot; true when it moved the
  // miner to the other server.
  bool count_failure(FailureKind kind);
  void wait(int seconds, const std::string& why);
  std::string label() const { return endpoint_label(current_.endpoint); }

  Endpoint endpoints_[2] = {};
  int count_ = 0;
  int64_t base_check_ms_;
  const std::atomic<int32_t>& stop_;
  Clock clock_;
  Trace trace_;

  PolicyState state_ = PolicyState::kReady;
  Attempt current_;          // the connection asked for last
  int first_ = 0;            // the configured slot tried first
  int tried_ = 0;            // configured slots that failed to connect in this round
  int failures_[2] = {0, 0};
  unsigned failure_kinds_[2] = {0, 0};  // FailureKind bits of the failures counted
  std::optional<Attempt> redirect_;     // where the next connection goes, when a pool said so
  int redirects_in_a_row_[2] = {0, 0};  // client.reconnects on each slot since its last accepted share
  int64_t check_interval_ms_;
  int64_t next_primary_check_ms_ = 0;
  int64_t moved_back_ms_ = -1;          // when the side check last moved the miner back; -1: not since
  bool primary_on_trial_ = false;       // moved back, and no share accepted on the primary since
  bool redirect_loop_[2] = {false, false};  // left for its redirects, and no share accepted since
  int64_t work_since_ms_ = 0;           // when the running session's first job came
  int64_t last_probe_ms_[2];
  struct Reported {
    std::string reason;
    int64_t ms = 0;
  } reported_[2];

  // The next step's parts, set by the events.
  std::string message_;
  int wait_s_ = -1;  // kWaiting: the wait still to hand out; -1 once handed out
};

}  // namespace stratum
