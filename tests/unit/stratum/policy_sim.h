// A simulated miner for the connection policy: the policy driven the way
// the session loop drives it, against fake servers and on a fake clock, so
// that hours of pool behaviour run in milliseconds. The servers decide what
// each connection does (FakeServers); the miner records what it did: every
// transition, every line, every connection attempt, and for each simulated
// second whether it was mining on a healthy server.
//
// Shared by the simulation test and the policy's fuzz target.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "stratum/connection_policy.h"
#include "stratum/network.h"
#include "stratum/reconnect.h"

namespace stratum::sim {

// What a server does with a connection attempt.
enum class ConnectOutcome {
  kRefused,    // at once
  kNoAnswer,   // the connect times out (10 s)
  kTlsSilent,  // TCP connects, the TLS handshake gets no answer (the handshake timeout)
  kConnected,
};

// What it does with the Stratum handshake.
enum class HandshakeOutcome {
  kOk,
  kRefused,  // an error reply: at once
  kSilent,   // no reply within the handshake timeout; nothing at all came back
};

// What a session does, in seconds from its start. -1: never.
struct SessionScript {
  int job_s = -1;           // the first job
  int share_every_s = -1;   // a share is found every so often once there is work
  bool accepts = false;     // the pool answers shares (and accepts them)
  bool stalls = false;      // the pool stops reading: the first share's write stalls
  bool lines = false;       // the pool sends lines (jobs, difficulty, pings) often enough not to look silent
  int close_s = -1;         // the pool closes the connection
  int redirect_s = -1;      // the pool sends client.reconnect ...
  ReconnectRequest redirect;  // ... with these parameters
};

class FakeServers {
 public:
  virtual ~FakeServers() = default;
  virtual ConnectOutcome connect(const Endpoint& ep, int64_t now_ms) = 0;
  virtual HandshakeOutcome handshake(const Endpoint& ep, int64_t now_ms) = 0;
  virtual SessionScript session(const Endpoint& ep, int64_t now_ms) = 0;
  // Whether a connection opened at `since_ms` is still served as it was
  // (false: the server restarted or changed, and closed it).
  virtual bool unchanged(const Endpoint& ep, int64_t since_ms, int64_t now_ms) = 0;
  // Whether a plain server that said nothing answers TLS.
  virtual bool speaks_tls(const Endpoint& ep, int64_t now_ms) = 0;
  // Whether mining on it pays at that time.
  virtual bool healthy(const Endpoint& ep, int64_t now_ms) = 0;
  // True once the servers have nothing more to say: the miner is stopped.
  virtual bool exhausted() const { return false; }
};

struct SimSettings {
  int handshake_timeout_s = 10;
  int pool_timeout_s = 10;
  int primary_check_s = 300;
  int connect_timeout_s = 10;
  int write_stall_s = 10;
  int64_t duration_ms = 40 * 60 * 1000;
  int64_t stop_at_ms = -1;  // STOP at this time (-1: at the end)
};

class SimMiner {
 public:
  SimMiner(FakeServers& servers, const Endpoint* endpoints, int count, const SimSettings& settings)
      : servers_(servers),
        settings_(settings),
        policy_(endpoints, count, settings.primary_check_s, stop_, [this] { return now_ms_; },
                [this](const PolicyTransition& t) { transitions.push_back(t); }) {
    mining.assign(static_cast<size_t>(settings.duration_ms / 1000) + 1, 0);
    if (count > 0) primary_ = endpoints[0];
  }

  // Runs until the policy stops; false when it did not stop within a second
  // of the stop (or kept asking for steps without time passing).
  bool run() {
    int steps_without_time = 0;
    for (;;) {
      stop_if_due();
      const int64_t before = now_ms_;
      const PolicyStep step = policy_.next();
      log_lines(step.message);
      switch (step.action) {
        case PolicyStep::kStop:
          return policy_.state() == PolicyState::kStopped && stopped_ms_ >= 0 && now_ms_ - stopped_ms_ <= 1000;
        case PolicyStep::kWait:
          advance(step.seconds * 1000LL);
          break;
        case PolicyStep::kProbeTls:
          attempt_at(now_ms_);
          advance(1000);
          policy_.tls_probed(!stop_.load() && servers_.speaks_tls(step.endpoint, now_ms_));
          break;
        case PolicyStep::kConnect:
          connect(step);
          break;
      }
      steps_without_time = now_ms_ == before ? steps_without_time + 1 : 0;
      if (steps_without_time > 10 || (stopped_ms_ >= 0 && now_ms_ > stopped_ms_ + 1000)) return false;
    }
  }

  // What happened.
  std::vector<PolicyTransition> transitions;
  std::vector<std::string> log;
  std::vector<int64_t> log_ms;         // when each line was said
  std::vector<int64_t> attempts_ms;    // connections opened (and TLS questions), in order
  std::vector<uint8_t> mining;         // per second: mining on a healthy server
  struct Session {
    std::string label;
    int64_t start_ms;
    size_t log_at;  // log lines before it
  };
  std::vector<Session> sessions;

  // The most connection attempts in any 60 s.
  int max_attempts_per_minute() const {
    int most = 0;
    size_t from = 0;
    for (size_t i = 0; i < attempts_ms.size(); ++i) {
      while (attempts_ms[i] - attempts_ms[from] >= 60000) ++from;
      most = std::max(most, static_cast<int>(i - from + 1));
    }
    return most;
  }

  int64_t now_ms() const { return now_ms_; }

  // The policy's state when the stop came.
  PolicyState state_at_stop = PolicyState::kStopped;

 private:
  int64_t stop_ms() const { return settings_.stop_at_ms >= 0 ? settings_.stop_at_ms : settings_.duration_ms; }

  void stop_if_due() {
    if (stopped_ms_ < 0 && (now_ms_ >= stop_ms() || servers_.exhausted())) {
      stop_.store(1);
      stopped_ms_ = now_ms_;
      state_at_stop = policy_.state();
    }
  }

  void log_lines(const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
      const size_t lf = text.find('\n', at);
      const size_t end = lf == std::string::npos ? text.size() : lf;
      log.push_back(text.substr(at, end - at));
      log_ms.push_back(now_ms_);
      at = end + 1;
    }
  }

  void attempt_at(int64_t ms) { attempts_ms.push_back(ms); }

  // Lets time pass outside a session, a stop cutting it short as the
  // session loop's waits do.
  void advance(int64_t ms) {
    const int64_t until = now_ms_ + ms;
    while (now_ms_ < until) {
      if (stop_.load()) return;
      now_ms_ = std::min(until, now_ms_ + 1000);
      stop_if_due();
    }
  }

  void connect(const PolicyStep& step) {
    attempt_at(now_ms_);
    switch (servers_.connect(step.endpoint, now_ms_)) {
      case ConnectOutcome::kRefused:
        return policy_.connect_failed("connection refused");
      case ConnectOutcome::kNoAnswer:
        advance(settings_.connect_timeout_s * 1000LL);
        return policy_.connect_failed(stop_.load() ? "stopped" : "no answer within 10 s");
      case ConnectOutcome::kTlsSilent:
        if (step.endpoint.tls) {
          advance(settings_.handshake_timeout_s * 1000LL);
          return policy_.connect_failed(stop_.load() ? "stopped" : "no TLS answer");
        }
        advance(settings_.handshake_timeout_s * 1000LL);
        return policy_.handshake_failed(true);
      case ConnectOutcome::kConnected:
        break;
    }
    switch (servers_.handshake(step.endpoint, now_ms_)) {
      case HandshakeOutcome::kRefused:
        return policy_.handshake_failed(false);
      case HandshakeOutcome::kSilent:
        advance(settings_.handshake_timeout_s * 1000LL);
        return policy_.handshake_failed(!step.endpoint.tls);
      case HandshakeOutcome::kOk:
        break;
    }
    policy_.session_started();
    sessions.push_back({endpoint_label(step.endpoint), now_ms_, log.size()});
    log.push_back("connected to " + endpoint_label(step.endpoint));
    log_ms.push_back(now_ms_);
    mine(step.endpoint);
  }

  // The running session, a second at a time, as the supervisor and the
  // reader see it.
  void mine(const Endpoint& ep) {
    const int64_t start = now_ms_;
    const SessionScript script = servers_.session(ep, start);
    bool job = false;
    bool got_reply = false;
    int64_t last_line_ms = start;
    int64_t share_due_ms = -1;
    int64_t stall_until_ms = -1;
    int64_t check_done_ms = -1;
    bool check_finds_job = false;
    std::optional<ReconnectRequest> request;
    SessionEnd end = SessionEnd::kClosed;
    for (;;) {
      if (stop_.load()) {
        end = SessionEnd::kStopped;
        break;
      }
      const int64_t t = now_ms_ - start;
      if (!servers_.unchanged(ep, start, now_ms_)) break;  // kClosed
      if (script.close_s >= 0 && t >= script.close_s * 1000LL) break;
      if (script.redirect_s >= 0 && t >= script.redirect_s * 1000LL) {
        request = script.redirect;
        end = SessionEnd::kReconnect;
        break;
      }
      if (!job && script.job_s >= 0 && t >= script.job_s * 1000LL) {
        job = true;
        last_line_ms = now_ms_;
        policy_.job_received();
        if (script.share_every_s > 0) share_due_ms = now_ms_ + script.share_every_s * 1000LL;
      }
      if (job && script.lines) last_line_ms = now_ms_;
      if (share_due_ms >= 0 && now_ms_ >= share_due_ms) {
        if (script.stalls) {
          if (stall_until_ms < 0) stall_until_ms = now_ms_ + settings_.write_stall_s * 1000LL;
        } else {
          share_due_ms = now_ms_ + script.share_every_s * 1000LL;
          if (script.accepts) {
            got_reply = true;
            policy_.share_accepted();
          }
        }
      }
      if (stall_until_ms >= 0 && now_ms_ >= stall_until_ms) {
        end = SessionEnd::kStalled;
        break;
      }
      // The reader's watchdog: no job for the pool timeout while there is
      // none, no line at all for it once there is one.
      if (now_ms_ - last_line_ms >= settings_.pool_timeout_s * 1000LL) {
        end = SessionEnd::kSilent;
        break;
      }
      if (check_done_ms >= 0 && now_ms_ >= check_done_ms) {
        check_done_ms = -1;
        if (check_finds_job) {
          end = SessionEnd::kPrimaryBack;
          break;
        }
      }
      if (check_done_ms < 0 && policy_.primary_check_due()) {
        // The side connection: a connect and handshake, then a job or not.
        attempt_at(now_ms_);
        check_finds_job = side_check(&check_done_ms);
      }
      if (job && servers_.healthy(ep, now_ms_)) {
        const size_t second = static_cast<size_t>(now_ms_ / 1000);
        if (second < mining.size()) mining[second] = 1;
      }
      now_ms_ += 1000;
      stop_if_due();
    }
    policy_.session_ended(end, got_reply, request);
  }

  // Runs the side check of the primary; true when it will find a job, with
  // *done_ms set to when it is over.
  bool side_check(int64_t* done_ms) {
    const Endpoint primary = primary_;
    int64_t took = 1000;
    bool found = false;
    switch (servers_.connect(primary, now_ms_)) {
      case ConnectOutcome::kRefused:
        break;
      case ConnectOutcome::kNoAnswer:
        took = settings_.connect_timeout_s * 1000LL;
        break;
      case ConnectOutcome::kTlsSilent:
        took = settings_.handshake_timeout_s * 1000LL;
        break;
      case ConnectOutcome::kConnected:
        if (servers_.handshake(primary, now_ms_) != HandshakeOutcome::kOk) {
          took = settings_.handshake_timeout_s * 1000LL;
          break;
        }
        {
          const SessionScript s = servers_.session(primary, now_ms_);
          const bool ends_first = (s.close_s >= 0 && s.close_s <= s.job_s) ||
                                  (s.redirect_s >= 0 && s.redirect_s <= s.job_s);
          found = s.job_s >= 0 && s.job_s < settings_.pool_timeout_s && !ends_first;
          took = found ? (s.job_s + 1) * 1000LL : settings_.pool_timeout_s * 1000LL;
        }
        break;
    }
    *done_ms = now_ms_ + took;
    return found;
  }

 public:
  // The configured primary, for the side check.
  Endpoint primary_{};

 private:
  FakeServers& servers_;
  SimSettings settings_;
  std::atomic<int32_t> stop_{0};
  int64_t now_ms_ = 0;
  int64_t stopped_ms_ = -1;  // when the stop was set
  ConnectionPolicy policy_;
};

}  // namespace stratum::sim
