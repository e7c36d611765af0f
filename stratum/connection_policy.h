// Which server the session connects to next, and when. The session loop
// asks next() for a step (connect to an endpoint, wait, ask a server whether
// it speaks TLS, stop), does it and reports the outcome; every rule of
// failover, fail-back, redirects and retries lives here, apart from the
// sockets, with the clock passed in. Session thread only.
//
// The rules:
// - the primary (slot 0) is tried first, then the secondary; when neither
//   connects, "connect failed on all configured endpoints; retrying in 5s";
// - each failed connection gets one line with the reason, the same reason
//   for the same server at most once a minute; so does a handshake that
//   failed on what the server turned out to be (a web server: "it answered
//   with HTTP, not Stratum");
// - a failed handshake waits 5 s; a plain server that sent nothing back is
//   asked, at most once a minute, whether it speaks TLS;
// - three failed attempts in a row on one server, and the other one is tried
//   first. A failed attempt is a failed handshake, or a session the miner
//   ended itself because the pool stopped reading (the write deadline) or
//   went silent (the silence watchdog) before it answered any share. A
//   session that had a reply to a share, or that the pool closed, or that a
//   client.reconnect, RESTART or the primary's return ended, clears the
//   count;
// - after a session ends, 2 s, then the primary first again;
// - while a session runs on the secondary, the primary is checked on the
//   side every primary_check_s seconds; once it answers the session moves
//   back;
// - a client.reconnect sends the next connection, and that one only, where
//   the pool said, on the slot it came from, after the wait it asked for; if
//   it fails, or once that session ends, the configured servers again;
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
  kSilent,       // the pool sent no line for --pool-timeout seconds
  kRestart,      // the RESTART command
  kPrimaryBack,  // on the secondary, the primary answered the side check
  kReconnect,    // the pool's client.reconnect
  kStopped,      // a stop request
};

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

  // Milliseconds of a steady clock.
  using Clock = std::function<int64_t()>;

  // `endpoints` (count 0 to 2) are copied; `stop` is looked at by next().
  ConnectionPolicy(const Endpoint* endpoints, int count, int primary_check_s, const std::atomic<int32_t>& stop,
                   Clock clock);

  // The next step. After kConnect, report its outcome: connect_failed, or
  // handshake_failed, or session_started and later session_ended. After
  // kProbeTls, tls_probed. kWait and kStop need no answer.
  PolicyStep next();

  // The connection could not be opened; `reason` in words for the operator.
  void connect_failed(const std::string& reason);
  // It opened but the handshake failed. `silent_plain`: a plain connection
  // on which nothing at all came back (perhaps a TLS port). `reason`, when
  // not empty: what the server turned out to be, said as a failure line is.
  void handshake_failed(bool silent_plain, const std::string& reason = {});
  // The answer to kProbeTls.
  void tls_probed(bool speaks_tls);
  // The handshake succeeded: the session runs.
  void session_started();
  // While the session runs: true when a side check of the primary is to
  // start now (the session is on the secondary and the interval passed).
  bool primary_check_due();
  // The session ended; `got_reply`: the pool answered at least one share on
  // it; `request`: the pool's client.reconnect, with end kReconnect.
  void session_ended(SessionEnd end, bool got_reply, const std::optional<ReconnectRequest>& request = {});

 private:
  struct Attempt {
    int slot = 0;
    Endpoint endpoint{};
    bool redirected = false;
  };

  void report(int slot, const std::string& reason);
  void count_failure(bool handshake);
  std::string label() const { return endpoint_label(current_.endpoint); }

  Endpoint endpoints_[2] = {};
  int count_ = 0;
  int64_t primary_check_ms_;
  const std::atomic<int32_t>& stop_;
  Clock clock_;

  Attempt current_;          // the connection asked for last
  int first_ = 0;            // the configured slot tried first
  int tried_ = 0;            // configured slots that failed to connect in this round
  int failures_[2] = {0, 0};
  bool only_handshakes_[2] = {true, true};  // the failures counted were all handshakes
  std::optional<Attempt> redirect_;
  bool on_secondary_ = false;
  int64_t next_primary_check_ms_ = 0;
  int64_t last_probe_ms_[2];
  struct Reported {
    std::string reason;
    int64_t ms = 0;
  } reported_[2];

  // The next step's parts, set by the events.
  std::string message_;
  int wait_s_ = -1;
  bool probe_ = false;
};

}  // namespace stratum
