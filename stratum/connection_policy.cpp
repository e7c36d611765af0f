#include "stratum/connection_policy.h"

#include <cstdio>
#include <utility>

#include "stratum/transport.h"

namespace stratum {

namespace {

// One message line from a format with one or two %s.
std::string line(const char* format, const std::string& a, const std::string& b = "") {
  char text[700];
  std::snprintf(text, sizeof text, format, a.c_str(), b.c_str());
  return text;
}

}  // namespace

ConnectionPolicy::ConnectionPolicy(const Endpoint* endpoints, int count, int primary_check_s,
                                   const std::atomic<int32_t>& stop, Clock clock)
    : count_(count < 0 ? 0 : (count > 2 ? 2 : count)),
      primary_check_ms_(primary_check_s * 1000LL),
      stop_(stop),
      clock_(std::move(clock)) {
  for (int i = 0; i < count_; ++i) endpoints_[i] = endpoints[i];
  // Long enough ago that the first silent server is asked at once.
  last_probe_ms_[0] = last_probe_ms_[1] = INT64_MIN / 2;
}

PolicyStep ConnectionPolicy::next() {
  PolicyStep step;
  if (stop_.load()) {
    message_.clear();
    return step;  // kStop
  }
  step.message = std::move(message_);
  message_.clear();
  if (probe_) {
    probe_ = false;
    step.action = PolicyStep::kProbeTls;
    step.slot = current_.slot;
    step.endpoint = current_.endpoint;
    return step;
  }
  if (wait_s_ >= 0) {
    step.action = PolicyStep::kWait;
    step.seconds = wait_s_;
    wait_s_ = -1;
    return step;
  }
  if (redirect_) {
    current_ = *redirect_;
    redirect_.reset();
  } else if (count_ == 0) {
    step.message += "connect failed on all configured endpoints; retrying in 5s\n";
    step.action = PolicyStep::kWait;
    step.seconds = kRetryAfterConnectS;
    return step;
  } else {
    const int slot = (first_ + tried_) % count_;
    current_ = {slot, endpoints_[slot], false};
  }
  step.action = PolicyStep::kConnect;
  step.slot = current_.slot;
  step.endpoint = current_.endpoint;
  step.redirected = current_.redirected;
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
  if (current_.redirected) {
    message_ += line("[pool] %s: %s; back to the configured servers\n", label(), reason);
    first_ = 0;
    tried_ = 0;
    return;
  }
  report(current_.slot, reason);
  if (++tried_ >= count_) {
    message_ += "connect failed on all configured endpoints; retrying in 5s\n";
    wait_s_ = kRetryAfterConnectS;
    tried_ = 0;
  }
}

void ConnectionPolicy::handshake_failed(bool silent_plain, const std::string& reason) {
  tried_ = 0;
  if (current_.redirected) {
    message_ += line("[pool] the handshake with %s failed; back to the configured servers\n", label());
    first_ = 0;
    return;
  }
  const int slot = current_.slot;
  if (reason.empty())
    reported_[slot] = {};  // it connected: a later failure to connect is news again
  else
    report(slot, reason);
  const int64_t now = clock_();
  if (silent_plain && now - last_probe_ms_[slot] >= kRepeatAfterMs) {
    // Asked at most once a minute per server: the answer does not change often.
    last_probe_ms_[slot] = now;
    probe_ = true;
    return;  // the rest once the answer is in
  }
  count_failure(true);
  wait_s_ = kRetryAfterHandshakeS;
}

void ConnectionPolicy::tls_probed(bool speaks_tls) {
  if (speaks_tls)
    report(current_.slot, speaks_tls_reason(label()));
  count_failure(true);
  wait_s_ = kRetryAfterHandshakeS;
}

// A pool that accepts TCP but gives no usable session is as good as down:
// after a few in a row, the other endpoint gets its turn.
void ConnectionPolicy::count_failure(bool handshake) {
  if (current_.redirected) return;
  const int slot = current_.slot;
  only_handshakes_[slot] = only_handshakes_[slot] && handshake;
  if (++failures_[slot] < kFailuresBeforeFailover || count_ != 2) return;
  first_ = 1 - slot;
  const std::string other = endpoint_label(endpoints_[first_]);
  char text[700];
  if (only_handshakes_[slot])
    std::snprintf(text, sizeof text, "[pool] %s failed the handshake %d times in a row; trying %s\n",
                  label().c_str(), kFailuresBeforeFailover, other.c_str());
  else
    std::snprintf(text, sizeof text,
                  "[pool] %s failed %d times in a row (a failed handshake, or no reply to a share before it "
                  "stopped reading or went silent); trying %s\n",
                  label().c_str(), kFailuresBeforeFailover, other.c_str());
  message_ += text;
  failures_[slot] = 0;
  only_handshakes_[slot] = true;
}

void ConnectionPolicy::session_started() {
  tried_ = 0;
  reported_[current_.slot] = {};
  on_secondary_ = current_.slot == 1 && count_ == 2 && !current_.redirected;
  next_primary_check_ms_ = clock_() + primary_check_ms_;
}

bool ConnectionPolicy::primary_check_due() {
  if (!on_secondary_) return false;
  const int64_t now = clock_();
  if (now < next_primary_check_ms_) return false;
  next_primary_check_ms_ = now + primary_check_ms_;
  return true;
}

void ConnectionPolicy::session_ended(SessionEnd end, bool got_reply, const std::optional<ReconnectRequest>& request) {
  on_secondary_ = false;
  if (end == SessionEnd::kStopped) return;
  first_ = 0;  // after a drop (or with the primary back) the primary comes first again
  const bool failed = (end == SessionEnd::kStalled || end == SessionEnd::kSilent) && !got_reply;
  if (!failed && !current_.redirected) {
    failures_[current_.slot] = 0;
    only_handshakes_[current_.slot] = true;
  }
  if (end == SessionEnd::kReconnect) {
    // The same server, or the one the pool names, with this TLS setting.
    Attempt next = {current_.slot, current_.endpoint, true};
    if (request && !request->same_server) {
      std::snprintf(next.endpoint.host, sizeof next.endpoint.host, "%s", request->host.c_str());
      next.endpoint.port = request->port;
    }
    const int wait_s = request ? request->wait_s : 0;
    char text[700];
    std::snprintf(text, sizeof text, "[pool] %s asked to reconnect: connecting to %s%s in %d s\n",
                  label().c_str(), endpoint_label(next.endpoint).c_str(), next.endpoint.tls ? " (TLS)" : "",
                  wait_s);
    message_ += text;
    if (wait_s > 0) wait_s_ = wait_s;
    redirect_ = next;
    return;
  }
  if (end == SessionEnd::kPrimaryBack)
    message_ += line("[pool] the primary %s answers again; moving back to it\n", endpoint_label(endpoints_[0]));
  message_ += "disconnected; reconnecting...\n";
  if (failed) count_failure(false);
  wait_s_ = kRetryAfterSessionS;
}

}  // namespace stratum
