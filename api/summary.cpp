#include "api/summary.h"

#include <cmath>

#include "api/exposition.h"
#include "stratum/submit.h"

namespace api {

namespace {

// A JSON number; JSON has no infinity or NaN, so those become null.
std::string number(double v) {
  return std::isfinite(v) ? format_sample(v) : "null";
}

std::string number(uint64_t v) { return std::to_string(v); }

std::string boolean(bool v) { return v ? "true" : "false"; }

// A JSON string: quote, backslash and control characters escaped.
std::string text(const std::string& v) {
  std::string out = "\"";
  stratum::json_escape_append(out, v.c_str());
  out += '"';
  return out;
}

}  // namespace

std::string render_summary(const MetricsSnapshot& s) {
  std::string out;
  out.reserve(1024);
  out += "{\"version\":" + text(s.version);
  out += ",\"engine\":" + text(s.engine);
  out += ",\"kernel\":" + text(s.kernel);
  out += ",\"uptime_seconds\":" + number(s.uptime_seconds);
  out += ",\"hashes\":" + number(s.hashes);
  out += ",\"hashrate\":" + number(s.hashrate);
  out += ",\"threads\":" + std::to_string(s.threads);
  out += ",\"thread_hashrates\":[";
  for (size_t i = 0; i < s.thread_hashrates.size(); ++i) {
    if (i > 0) out += ',';
    out += number(s.thread_hashrates[i]);
  }
  out += "],\"shares\":{\"accepted\":" + number(s.accepted);
  out += ",\"rejected\":" + number(s.rejected);
  out += ",\"stale\":" + number(s.stale);
  out += ",\"duplicate\":" + number(s.duplicate);
  out += "},\"blocks\":" + number(s.blocks);
  out += ",\"node_blocks\":{\"accepted\":" + number(s.blocks_accepted);
  out += ",\"rejected\":" + number(s.blocks_rejected) + "}";
  out += ",\"reconnects\":" + number(s.reconnects);
  out += ",\"share_difficulty\":" + number(s.share_difficulty);
  out += ",\"pool\":{\"endpoint\":" + text(s.endpoint);
  out += ",\"tls\":" + boolean(s.tls);
  out += ",\"connected\":" + boolean(s.connected);
  out += "},\"job\":";
  if (s.has_job) {
    out += "{\"id\":" + text(s.job_id) + ",\"age_seconds\":" + number(s.job_age_seconds) + "}";
  } else {
    out += "null";
  }
  out += ",\"paused\":" + boolean(s.paused);
  const HistogramSnapshot& h = s.share_latency;
  out += ",\"share_latency\":{\"count\":" + number(h.count());
  out += ",\"sum_seconds\":" + number(h.sum);
  out += ",\"buckets\":[";
  for (size_t i = 0; i < h.bounds.size() && i < h.cumulative.size(); ++i) {
    if (i > 0) out += ',';
    out += "{\"le\":" + number(h.bounds[i]) + ",\"count\":" + number(h.cumulative[i]) + "}";
  }
  out += "]}}\n";
  return out;
}

std::string render_status(const MetricsSnapshot& s, int64_t now_unix) {
  std::string out;
  out.reserve(8192);
  std::string summary = render_summary(s);
  if (!summary.empty() && summary.back() == '\n') summary.pop_back();
  out += "{\"summary\":" + summary;
  out += ",\"hashrate\":{\"10s\":" + number(s.hashrate_10s) + ",\"1m\":" + number(s.hashrate_1m) +
         ",\"15m\":" + number(s.hashrate_15m) + "}";
  out += ",\"effective_hashrate\":{\"1m\":" + number(s.effective_1m) + ",\"15m\":" + number(s.effective_15m) + "}";
  out += ",\"state\":" + text(stratum::policy_state_name(s.policy_state));
  out += ",\"failing_over\":" + boolean(s.failing_over);
  out += ",\"failovers\":" + number(s.failovers) + ",\"failbacks\":" + number(s.failbacks);
  out += ",\"servers\":[";
  for (size_t i = 0; i < s.servers.size(); ++i) {
    const ServerSnapshot& v = s.servers[i];
    if (i > 0) out += ',';
    out += "{\"server\":" + text(v.server) + ",\"up\":" + boolean(v.up) + ",\"attempts\":" + number(v.attempts);
    out += ",\"failures\":{";
    for (size_t r = 0; r < v.failures.size(); ++r) {
      if (r > 0) out += ',';
      out += text(stratum::failure_reason_name(static_cast<stratum::FailureReason>(r)));
      out += ':';
      out += number(v.failures[r]);
    }
    out += "},\"last_accepted_unix\":" + std::to_string(v.last_accepted_unix) + "}";
  }
  out += "],\"history\":[";
  for (size_t i = 0; i < s.history.size(); ++i) {
    if (i > 0) out += ',';
    out += '[';
    out += std::to_string(s.history[i].unix_seconds);
    out += ',';
    out += number(s.history[i].hashrate);
    out += ']';
  }
  out += "],\"events\":[";
  for (size_t i = 0; i < s.events.size(); ++i) {
    const stratum::Event& e = s.events[i];
    if (i > 0) out += ',';
    out += "{\"time\":" + std::to_string(e.unix_seconds) + ",\"kind\":" + text(e.kind) + ",\"text\":" + text(e.text) + "}";
  }
  out += "],\"refusals\":[";
  for (size_t i = 0; i < s.refusals.size(); ++i) {
    if (i > 0) out += ',';
    out += "{\"reason\":" + text(s.refusals[i].first) + ",\"count\":" + number(s.refusals[i].second) + "}";
  }
  out += "],\"now\":" + std::to_string(now_unix) + "}\n";
  return out;
}

}  // namespace api
