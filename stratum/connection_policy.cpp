#include "stratum/connection_policy.h"

#include <cassert>
#include <cstdio>
#include <utility>

#include "stratum/transport.h"

namespace stratum {

namespace {

bool kinds_include_redirects(unsigned kinds) { return (kinds & 8u) != 0; }

// One message line from a format with one or two %s.
std::string line(const char* format, const std::string& a, const std::string& b = "") {
  char text[700];
  std::snprintf(text, sizeof text, format, a.c_str(), b.c_str());
  return text;
}

using S = PolicyState;

// The allowed moves: kAllowed[from] has bit `to` set. A stop may come in
// every state; nothing leaves kStopped.
constexpr unsigned bit(S s) { return 1u << static_cast<unsigned>(s); }
constexpr unsigned kAllowed[kPolicyStateCount] = {
    /* kReady */ bit(S::kConnecting) | bit(S::kWaiting) | bit(S::kStopped),
    /* kWaiting */ bit(S::kReady) | bit(S::kStopped),
    /* kConnecting */ bit(S::kReady) | bit(S::kWaiting) | bit(S::kProbeDue) | bit(S::kAwaitingWork) |
        bit(S::kStopped),
    /* kProbeDue */ bit(S::kProbing) | bit(S::kStopped),
    /* kProbing */ bit(S::kWaiting) | bit(S::kStopped),
    /* kAwaitingWork */ bit(S::kMining) | bit(S::kWaiting) | bit(S::kStopped),
    /* kMining */ bit(S::kWaiting) | bit(S::kStopped),
    /* kStopped */ 0,
};

// The wait before following the n-th redirect in a row (n from 1): 1, 2, 4 ... 60 s.
int redirect_backoff_s(int n) {
  int wait = ConnectionPolicy::kMinRedirectWaitS;
  for (int i = 1; i < n && wait < ConnectionPolicy::kMaxRedirectBackoffS; ++i) wait *= 2;
  return wait < ConnectionPolicy::kMaxRedirectBackoffS ? wait : ConnectionPolicy::kMaxRedirectBackoffS;
}

}  // namespace

const char* policy_state_name(PolicyState state) {
  switch (state) {
    case S::kReady:
      return "ready";
    case S::kWaiting:
      return "waiting";
    case S::kConnecting:
      return "connecting";
    case S::kProbeDue:
      return "probe-due";
    case S::kProbing:
      return "probing";
    case S::kAwaitingWork:
      return "awaiting-work";
    case S::kMining:
      return "mining";
    case S::kStopped:
      return "stopped";
  }
  return "?";
}

bool policy_transition_allowed(PolicyState from, PolicyState to) {
  const unsigned f = static_cast<unsigned>(from);
  const unsigned t = static_cast<unsigned>(to);
  return f < kPolicyStateCount && t < kPolicyStateCount && (kAllowed[f] & (1u << t)) != 0;
}

std::string describe(const PolicyTransition& t) {
  return std::string(policy_state_name(t.from)) + " => " + policy_state_name(t.to) + " (" + t.why + ")";
}

ConnectionPolicy::ConnectionPolicy(const Endpoint* endpoints, int count, int primary_check_s,
                                   const std::atomic<int32_t>& stop, Clock clock, Trace trace)
    : count_(count < 0 ? 0 : (count > 2 ? 2 : count)),
      base_check_ms_(primary_check_s * 1000LL),
      stop_(stop),
      clock_(std::move(clock)),
      trace_(std::move(trace)),
      check_interval_ms_(base_check_ms_) {
  for (int i = 0; i < count_; ++i) endpoints_[i] = endpoints[i];
  // Long enough ago that the first silent server is asked at once.
  last_probe_ms_[0] = last_probe_ms_[1] = INT64_MIN / 2;
}

void ConnectionPolicy::go(PolicyState to, const std::string& why) {
  const PolicyTransition t{state_, to, why};
  assert(policy_transition_allowed(t.from, t.to) && "connection policy: transition not allowed");
  state_ = to;
  if (trace_) trace_(t);
}

bool ConnectionPolicy::stopping() {
  if (state_ == S::kStopped) return true;
  if (!stop_.load()) return false;
  message_.clear();
  go(S::kStopped, "stop requested");
  return true;
}

void ConnectionPolicy::wait(int seconds, const std::string& why) {
  wait_s_ = seconds;
  go(S::kWaiting, why);
}

PolicyStep ConnectionPolicy::next() {
  PolicyStep step;
  if (stopping()) return step;  // kStop
  step.message = std::move(message_);
  message_.clear();
  if (state_ == S::kWaiting) {
    if (wait_s_ >= 0) {
      // The wait is handed out once; the call after it ends the wait.
      step.action = PolicyStep::kWait;
      step.seconds = wait_s_;
      wait_s_ = -1;
      return step;
    }
    go(S::kReady, "the wait is over");
  }
  switch (state_) {
    case S::kProbeDue:
      step.action = PolicyStep::kProbeTls;
      step.slot = current_.slot;
      step.endpoint = current_.endpoint;
      go(S::kProbing, "asking " + label() + " whether it speaks TLS");
      return step;
    case S::kReady:
      break;
    default:
      // The outcome of the last step was not reported; the loop that drives
      // the policy is wrong. Nothing is safer than a wait.
      assert(false && "connection policy: next() before the last step's outcome");
      step.action = PolicyStep::kWait;
      step.seconds = kRetryAfterSessionS;
      return step;
  }
  std::string why;
  if (redirect_) {
    current_ = *redirect_;
    redirect_.reset();
    why = "following the redirect to " + label();
  } else if (count_ == 0) {
    step.message += "connect failed on all configured endpoints; retrying in 5s\n";
    step.action = PolicyStep::kWait;
    step.seconds = kRetryAfterConnectS;
    wait_s_ = -1;  // handed out now
    go(S::kWaiting, "no server configured");
    return step;
  } else {
    const int slot = (first_ + tried_) % count_;
    current_ = {slot, endpoints_[slot], false};
    why = std::string(slot == 0 ? "the primary " : "the secondary ") + label();
  }
  step.action = PolicyStep::kConnect;
  step.slot = current_.slot;
  step.endpoint = current_.endpoint;
  step.redirected = current_.redirected;
  go(S::kConnecting, why);
  return step;
}

void ConnectionPolicy::report(int slot, const std::string& reason) {
  Reported& last = reported_[slot];
  const int64_t now = clock_();
  if (reason == last.reason && now - last.ms < kRepeatAfterMs) return;
  message_ += line("[pool] %s: %s\n", endpoint_label(endpoints_[slot]), reason);
  last = {reason, now};
}

void ConnectionPolicy::connect_failed(const std::string& reason) {
  if (stopping()) return;
  if (current_.redirected) {
    message_ += line("[pool] %s: %s; back to the configured servers\n", label(), reason);
    first_ = 0;
    tried_ = 0;
    return go(S::kReady, "the redirect target did not connect: " + reason);
  }
  report(current_.slot, reason);
  if (++tried_ >= count_) {
    message_ += "connect failed on all configured endpoints; retrying in 5s\n";
    tried_ = 0;
    return wait(kRetryAfterConnectS, "no configured server connected");
  }
  go(S::kReady, label() + " did not connect: " + reason);
}

void ConnectionPolicy::handshake_failed(bool silent_plain) {
  if (stopping()) return;
  tried_ = 0;
  if (current_.redirected) {
    message_ += line("[pool] the handshake with %s failed; back to the configured servers\n", label());
    first_ = 0;
    return go(S::kReady, "the handshake with the redirect target failed");
  }
  const int slot = current_.slot;
  reported_[slot] = {};  // it connected: a later failure to connect is news again
  const int64_t now = clock_();
  if (silent_plain && now - last_probe_ms_[slot] >= kRepeatAfterMs) {
    // Asked at most once a minute per server: the answer does not change often.
    last_probe_ms_[slot] = now;
    return go(S::kProbeDue, "nothing came back on a plain connection");  // the rest once the answer is in
  }
  count_failure(kHandshakeFailure);
  wait(kRetryAfterHandshakeS, "the handshake failed");
}

void ConnectionPolicy::tls_probed(bool speaks_tls) {
  if (stopping()) return;
  if (speaks_tls) report(current_.slot, speaks_tls_reason(label()));
  count_failure(kHandshakeFailure);
  wait(kRetryAfterHandshakeS, speaks_tls ? "the server speaks TLS" : "the server does not speak TLS either");
}

// A pool that accepts TCP but gives no usable session is as good as down:
// after a few in a row, the other endpoint gets its turn.
bool ConnectionPolicy::count_failure(FailureKind kind) {
  const int slot = current_.slot;
  failure_kinds_[slot] |= kind;
  const bool on_trial = slot == 0 && primary_on_trial_;
  const bool looping = kind == kRedirectFailure && redirect_loop_[slot];
  if (++failures_[slot] < kFailuresBeforeFailover && !on_trial && !looping) return false;
  if (count_ != 2) return false;
  first_ = 1 - slot;
  primary_on_trial_ = false;
  // A server left for its redirects is left at its next redirect until it
  // accepts a share: the loop's growing waits must not keep the miner from
  // the other server.
  if (kinds_include_redirects(failure_kinds_[slot])) redirect_loop_[slot] = true;
  const std::string here = endpoint_label(endpoints_[slot]);
  const std::string other = endpoint_label(endpoints_[first_]);
  const unsigned kinds = failure_kinds_[slot];
  char text[900];
  if (looping) {
    std::snprintf(text, sizeof text, "[pool] %s redirected again without an accepted share; trying %s\n",
                  here.c_str(), other.c_str());
  } else if (on_trial) {
    // It sent a job on the side, but fails as soon as it is mined on: no
    // second and third chance.
    std::snprintf(text, sizeof text, "[pool] %s failed again soon after the move back; trying %s\n", here.c_str(),
                  other.c_str());
  } else if (kinds == kHandshakeFailure) {
    std::snprintf(text, sizeof text, "[pool] %s failed the handshake %d times in a row; trying %s\n",
                  here.c_str(), kFailuresBeforeFailover, other.c_str());
  } else {
    // The kinds seen, in words: "a, or b", "a, b, or c".
    std::string why;
    if ((kinds & (kNoWorkFailure | kRedirectFailure)) == 0) {
      why = "a failed handshake, or no reply to a share before it stopped reading or went silent";
    } else {
      const char* words[4] = {};
      int n = 0;
      if (kinds & kHandshakeFailure) words[n++] = "a failed handshake";
      if (kinds & kNoWorkFailure) words[n++] = "a session that ended before its first job";
      if (kinds & kRedirectFailure) words[n++] = "redirects in a row without an accepted share";
      if (kinds & kUnansweredFailure) words[n++] = "no reply to a share before it stopped reading or went silent";
      for (int i = 0; i < n; ++i) {
        if (i > 0) why += i == n - 1 ? ", or " : ", ";
        why += words[i];
      }
    }
    std::snprintf(text, sizeof text, "[pool] %s failed %d times in a row (%s); trying %s\n", here.c_str(),
                  kFailuresBeforeFailover, why.c_str(), other.c_str());
  }
  message_ += text;
  failures_[slot] = 0;
  failure_kinds_[slot] = 0;
  return true;
}

void ConnectionPolicy::session_started() {
  if (stopping()) return;
  tried_ = 0;
  reported_[current_.slot] = {};
  const int64_t now = clock_();
  if (current_.slot == 1 && !current_.redirected && moved_back_ms_ >= 0) {
    // Back on the primary and on the secondary again: a primary that fails
    // soon after it seemed well is looked at less often.
    if (now - moved_back_ms_ < kHealthyMs) {
      const int64_t cap = base_check_ms_ > kMaxPrimaryCheckMs ? base_check_ms_ : kMaxPrimaryCheckMs;
      check_interval_ms_ = check_interval_ms_ * 2 < cap ? check_interval_ms_ * 2 : cap;
    } else {
      check_interval_ms_ = base_check_ms_;
    }
    moved_back_ms_ = -1;
  }
  next_primary_check_ms_ = now + check_interval_ms_;
  go(S::kAwaitingWork, "the handshake with " + label() + " succeeded");
}

void ConnectionPolicy::job_received() {
  if (stopping() || state_ != S::kAwaitingWork) return;
  work_since_ms_ = clock_();
  go(S::kMining, "the first job from " + label());
}

void ConnectionPolicy::share_accepted() {
  if (stopping()) return;
  redirects_in_a_row_[current_.slot] = 0;
  if (current_.slot == 0 && !current_.redirected) primary_on_trial_ = false;
  redirect_loop_[current_.slot] = false;
}

bool ConnectionPolicy::primary_check_due() {
  if (state_ != S::kAwaitingWork && state_ != S::kMining) return false;
  if (current_.slot != 1 || count_ != 2 || current_.redirected) return false;
  const int64_t now = clock_();
  if (now < next_primary_check_ms_) return false;
  next_primary_check_ms_ = now + check_interval_ms_;
  return true;
}

void ConnectionPolicy::session_ended(SessionEnd end, bool got_reply, const std::optional<ReconnectRequest>& request) {
  if (end == SessionEnd::kStopped) {
    message_.clear();
    if (state_ != S::kStopped) go(S::kStopped, "stop requested");
    return;
  }
  if (stopping()) return;
  const bool had_work = state_ == S::kMining || got_reply;
  const int64_t now = clock_();
  if (current_.slot == 0 && !current_.redirected && state_ == S::kMining && now - work_since_ms_ >= kHealthyMs) {
    // An hour of work on the primary: it is trusted again.
    check_interval_ms_ = base_check_ms_;
    moved_back_ms_ = -1;
  }
  // After a drop (or with the primary back) the primary comes first again;
  // unless the miner is on the secondary because the primary failed and the
  // secondary had work: then the secondary again, and the side check of the
  // primary says when to move back.
  if (!(first_ == 1 && current_.slot == 1 && had_work && end != SessionEnd::kPrimaryBack)) first_ = 0;

  // Whether this session was a failed attempt, and of which kind.
  unsigned failure = 0;
  std::string why;
  if (end == SessionEnd::kReconnect) {
    ++redirects_in_a_row_[current_.slot];
    if (redirects_in_a_row_[current_.slot] >= kRedirectsBeforeCounting) {
      failure = kRedirectFailure;
    } else if (!had_work && !current_.redirected) {
      failure = kNoWorkFailure;
    }
    why = "the pool asked to reconnect";
  } else if ((end == SessionEnd::kStalled || end == SessionEnd::kSilent) && !got_reply) {
    if (!current_.redirected) failure = kUnansweredFailure;
    why = end == SessionEnd::kStalled ? "the pool stopped reading" : "the pool went silent";
  } else if (end == SessionEnd::kClosed) {
    if (!had_work && !current_.redirected) failure = kNoWorkFailure;
    why = had_work ? "the session ended" : "the session ended before its first job";
  } else {
    why = end == SessionEnd::kRestart ? "restart requested" : "the primary is back";
  }
  if (failure == 0 && !current_.redirected) {
    failures_[current_.slot] = 0;
    failure_kinds_[current_.slot] = 0;
  }

  if (end == SessionEnd::kReconnect) {
    if (failure != 0 && count_failure(static_cast<FailureKind>(failure))) {
      // The redirects are a loop, or lead nowhere: the other server's turn,
      // after the wait of a failed handshake.
      message_ += "disconnected; reconnecting...\n";
      return wait(kRetryAfterHandshakeS, why + " once too often; failing over");
    }
    // The same server, or the one the pool names, with this TLS setting.
    Attempt next = {current_.slot, current_.endpoint, true};
    if (request && !request->same_server) {
      std::snprintf(next.endpoint.host, sizeof next.endpoint.host, "%s", request->host.c_str());
      next.endpoint.port = request->port;
    }
    int wait_s = request ? request->wait_s : 0;
    const int least = redirect_backoff_s(redirects_in_a_row_[current_.slot]);
    if (wait_s < least) wait_s = least;
    char text[700];
    std::snprintf(text, sizeof text, "[pool] %s asked to reconnect: connecting to %s%s in %d s\n",
                  label().c_str(), endpoint_label(next.endpoint).c_str(), next.endpoint.tls ? " (TLS)" : "",
                  wait_s);
    message_ += text;
    redirect_ = next;
    return wait(wait_s, why);
  }
  if (end == SessionEnd::kPrimaryBack) {
    message_ += line("[pool] the primary %s answers again; moving back to it\n", endpoint_label(endpoints_[0]));
    moved_back_ms_ = now;
    primary_on_trial_ = true;  // until it has a share accepted
  }
  message_ += "disconnected; reconnecting...\n";
  if (failure != 0) count_failure(static_cast<FailureKind>(failure));
  // A session that the pool ended before any work is a failed attempt like
  // a failed handshake, and waits as long: two servers that both fail fast
  // must not make a connection every second.
  wait(failure == kNoWorkFailure ? kRetryAfterHandshakeS : kRetryAfterSessionS, why);
}

}  // namespace stratum
