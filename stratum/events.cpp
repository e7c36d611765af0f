#include "stratum/events.h"

#include <optional>
#include <string_view>

#include "platform/clock.h"

namespace stratum {

FleetStatus g_fleet;

const char* failure_reason_name(FailureReason reason) {
  switch (reason) {
    case FailureReason::kRefused: return "refused";
    case FailureReason::kTimeout: return "timeout";
    case FailureReason::kLookup: return "lookup";
    case FailureReason::kTls: return "tls";
    case FailureReason::kHandshake: return "handshake";
    case FailureReason::kClosedBeforeWork: return "closed_before_work";
    case FailureReason::kStalled: return "stalled";
    case FailureReason::kSilent: return "silent";
    case FailureReason::kRedirect: return "redirect";
  }
  return "refused";
}

FailureReason connect_failure_reason(const std::string& why, bool tls) {
  if (why.rfind("no answer within", 0) == 0) return FailureReason::kTimeout;
  if (why.find("cannot resolve") != std::string::npos) return FailureReason::kLookup;
  if (why.find("refused") != std::string::npos) return FailureReason::kRefused;
  // Past the TCP connect, only the TLS setup can fail.
  return tls ? FailureReason::kTls : FailureReason::kRefused;
}

void EventLog::add(const char* kind, std::string text) {
  Event e{platform::now_seconds(), kind, std::move(text)};
  std::lock_guard<std::mutex> guard(lock_);
  ring_[next_] = std::move(e);
  next_ = (next_ + 1) % kKept;
  if (count_ < kKept) ++count_;
}

std::vector<Event> EventLog::recent() const {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<Event> out;
  out.reserve(count_);
  for (size_t i = 0; i < count_; ++i) out.push_back(ring_[(next_ + kKept - count_ + i) % kKept]);
  return out;
}

void RefusalTally::add(const std::string& reason) {
  std::lock_guard<std::mutex> guard(lock_);
  for (auto& entry : counts_)
    if (entry.first == reason) {
      ++entry.second;
      return;
    }
  if (counts_.size() < kReasons) {
    counts_.emplace_back(reason, 1);
    return;
  }
  if (counts_.size() == kReasons) counts_.emplace_back("other", 0);
  ++counts_.back().second;
}

std::vector<std::pair<std::string, uint64_t>> RefusalTally::counts() const {
  std::lock_guard<std::mutex> guard(lock_);
  return counts_;
}

namespace {

void add(std::atomic<double>& sum, double value) {
  double old = sum.load(std::memory_order_relaxed);
  while (!sum.compare_exchange_weak(old, old + value, std::memory_order_relaxed)) {
  }
}

}  // namespace

void FleetStatus::share_refused(int slot, const char* verdict, const std::string& job_id, const std::string& reason) {
  if (slot >= 0 && slot < 2)
    (std::string_view(verdict) == "stale" ? servers[slot].stale : servers[slot].rejected)
        .fetch_add(1, std::memory_order_relaxed);
  const std::string why = reason.empty() ? verdict : reason;
  refusals.add(why);
  events.add("rejected", std::string(verdict) + ": job " + job_id + ": " + why);
}

void FleetStatus::share_accepted(int slot, double difficulty) {
  add(accepted_difficulty, difficulty);
  if (slot < 0 || slot >= 2) return;
  ServerFigures& server = servers[slot];
  server.last_accepted_unix.store(platform::now_seconds(), std::memory_order_relaxed);
  server.accepted.fetch_add(1, std::memory_order_relaxed);
  add(server.accepted_difficulty, difficulty);
}

void FleetStatus::failed(int slot, FailureReason reason) {
  if (slot < 0 || slot >= 2) return;
  servers[slot].failures[static_cast<size_t>(reason)].fetch_add(1, std::memory_order_relaxed);
}

void FleetStatus::session_on(int slot, bool redirected) {
  if (redirected || slot == last_slot_) return;
  if (slot == 0) {
    failbacks.fetch_add(1, std::memory_order_relaxed);
    events.add("failback", "back on the primary");
  } else {
    failovers.fetch_add(1, std::memory_order_relaxed);
    events.add("failover", "on the secondary");
  }
  last_slot_ = slot;
}

void FleetStatus::attempt_started(const PolicyStep& step) {
  attempt_slot.store(step.redirected ? -1 : step.slot, std::memory_order_relaxed);
  if (step.redirected)
    events.add("redirect", "to " + endpoint_label(step.endpoint));
  else if (step.slot >= 0 && step.slot < 2)
    servers[step.slot].attempts.fetch_add(1, std::memory_order_relaxed);
}

void FleetStatus::connect_failed(const PolicyStep& step, const std::string& why, bool stopping) {
  if (stopping) return;
  failed(step.slot, step.redirected ? FailureReason::kRedirect : connect_failure_reason(why, step.endpoint.tls != 0));
}

void FleetStatus::handshake_failed(const PolicyStep& step, bool stopping) {
  if (!stopping) failed(step.slot, step.redirected ? FailureReason::kRedirect : FailureReason::kHandshake);
}

void FleetStatus::session_started(const PolicyStep& step, const std::string& label) {
  session_on(step.slot, step.redirected);
  events.add("connected", label + (step.endpoint.tls ? " (TLS)" : ""));
}

void FleetStatus::session_ended(const PolicyStep& step, const std::string& label, SessionEnd end, bool had_work) {
  const char* why = "the connection closed";
  std::optional<FailureReason> failure;
  switch (end) {
    case SessionEnd::kClosed:
      if (!had_work) failure = FailureReason::kClosedBeforeWork;
      why = had_work ? "the pool closed the connection" : "the pool closed the connection before sending work";
      break;
    case SessionEnd::kStalled:
      why = "the pool stopped reading";
      failure = FailureReason::kStalled;
      break;
    case SessionEnd::kSilent:
      why = "the pool went silent";
      failure = FailureReason::kSilent;
      break;
    case SessionEnd::kRestart: why = "RESTART"; break;
    case SessionEnd::kPrimaryBack: why = "the primary answers again"; break;
    case SessionEnd::kReconnect: why = "the pool asked to reconnect"; break;
    case SessionEnd::kStopped: why = "stop requested"; break;
  }
  if (failure) failed(step.slot, step.redirected ? FailureReason::kRedirect : *failure);
  events.add("disconnected", label + ": " + why);
}

}  // namespace stratum
