#include "api/exposition.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace api {

namespace {

// Appends the HELP and TYPE lines of one metric family.
void family(std::string& out, const char* name, const char* type, const char* help) {
  out += "# HELP ";
  out += name;
  out += ' ';
  out += help;
  out += "\n# TYPE ";
  out += name;
  out += ' ';
  out += type;
  out += '\n';
}

// Appends one sample line; `labels` is empty or the inside of the braces.
void sample(std::string& out, const char* name, const std::string& labels, const std::string& value) {
  out += name;
  if (!labels.empty()) {
    out += '{';
    out += labels;
    out += '}';
  }
  out += ' ';
  out += value;
  out += '\n';
}

// A family of one unlabelled sample: its HELP and TYPE lines and the sample.
void single(std::string& out, const char* name, const char* type, const char* help, const std::string& value) {
  family(out, name, type, help);
  sample(out, name, "", value);
}

std::string integer(uint64_t v) { return std::to_string(v); }

std::string label(const char* name, std::string_view value) {
  return std::string(name) + "=\"" + escape_label_value(value) + "\"";
}

// The _bucket, _sum and _count samples of a histogram; `labels` is empty or
// the labels before "le".
void histogram(std::string& out, const char* base, const std::string& labels, const HistogramSnapshot& h) {
  const std::string bucket = std::string(base) + "_bucket";
  const std::string prefix = labels.empty() ? "" : labels + ",";
  for (size_t i = 0; i < h.bounds.size() && i < h.cumulative.size(); ++i)
    sample(out, bucket.c_str(), prefix + label("le", format_sample(h.bounds[i])), integer(h.cumulative[i]));
  sample(out, bucket.c_str(), prefix + label("le", "+Inf"), integer(h.count()));
  sample(out, (std::string(base) + "_sum").c_str(), labels, format_sample(h.sum));
  sample(out, (std::string(base) + "_count").c_str(), labels, integer(h.count()));
}

}  // namespace

std::string escape_label_value(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string format_sample(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  // Plain decimals for the magnitudes a miner reports, an exponent beyond
  // them; either way the fewest digits that read back as the same value.
  const double magnitude = std::fabs(value);
  const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e21);
  char text[400];
  const std::to_chars_result r = plain ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed)
                                       : std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}

std::string render_metrics(const MetricsSnapshot& s) {
  std::string out;
  out.reserve(4096);

  single(out, "vornminer_hashes_total", "counter", "Hashes computed by all worker threads since the miner started.",
         integer(s.hashes));

  family(out, "vornminer_shares_total", "counter", "Submitted shares by the pool's verdict.");
  const struct {
    const char* result;
    uint64_t count;
  } verdicts[] = {{"accepted", s.accepted}, {"rejected", s.rejected}, {"stale", s.stale},
                  {"duplicate", s.duplicate}};
  for (const auto& v : verdicts) sample(out, "vornminer_shares_total", label("result", v.result), integer(v.count));

  single(out, "vornminer_blocks_total", "counter", "Digests found that met the network target.",
         integer(s.blocks));

  family(out, "vornminer_node_blocks_total", "counter", "Blocks sent to a node (solo mining) by its verdict.");
  sample(out, "vornminer_node_blocks_total", label("result", "accepted"), integer(s.blocks_accepted));
  sample(out, "vornminer_node_blocks_total", label("result", "rejected"), integer(s.blocks_rejected));

  single(out, "vornminer_reconnects_total", "counter", "Pool connections made after the first one.",
         integer(s.reconnects));

  single(out, "vornminer_shares_dropped_total", "counter",
         "Found shares dropped from the full queue: found faster than they could be sent.",
         integer(s.shares_dropped));
  single(out, "vornminer_block_candidates_dropped_total", "counter",
         "Block candidates among the dropped shares (the queue holds at most 16384).",
         integer(s.block_candidates_dropped));
  single(out, "vornminer_submits_forgotten_total", "counter",
         "Submits forgotten without a reply: more than 4096 were waiting for one.", integer(s.submits_forgotten));

  single(out, "vornminer_hashrate_hashes_per_second", "gauge",
         "Hashes per second of all worker threads over the last statistics interval.",
         format_sample(s.hashrate));

  single(out, "vornminer_threads", "gauge", "Worker threads running.",
         integer(static_cast<uint64_t>(s.threads < 0 ? 0 : s.threads)));

  single(out, "vornminer_share_difficulty", "gauge", "Share difficulty in force.",
         format_sample(s.share_difficulty));

  family(out, "vornminer_pool_connected", "gauge",
         "1 while connected to the pool endpoint named, 0 otherwise.");
  sample(out, "vornminer_pool_connected", label("endpoint", s.endpoint) + "," + label("tls", s.tls ? "1" : "0"),
         s.connected ? "1" : "0");

  single(out, "vornminer_job_age_seconds", "gauge",
         "Seconds since the current job arrived; +Inf while there is no job.",
         format_sample(s.has_job ? s.job_age_seconds : INFINITY));

  single(out, "vornminer_paused", "gauge", "1 while hashing is paused by the PAUSE command.",
         s.paused ? "1" : "0");

  family(out, "vornminer_build_info", "gauge", "Always 1; the labels name the build and the hashing engine.");
  sample(out, "vornminer_build_info",
         label("version", s.version) + "," + label("engine", s.engine) + "," + label("kernel", s.kernel), "1");

  family(out, "vornminer_share_latency_seconds", "histogram",
         "Seconds from submitting a share to the pool's reply.");
  histogram(out, "vornminer_share_latency_seconds", "", s.share_latency);
  return out;
}

std::string render_fleet_metrics(const MetricsSnapshot& s) {
  std::string out;
  out.reserve(4096);

  family(out, "vornminer_miner_hashrate_hashes_per_second", "gauge",
         "Hashes per second of all worker threads over the window named.");
  for (const auto& [window, value] : {std::pair{"10s", s.hashrate_10s}, {"1m", s.hashrate_1m}, {"15m", s.hashrate_15m}})
    sample(out, "vornminer_miner_hashrate_hashes_per_second", label("window", window), format_sample(value));

  family(out, "vornminer_effective_hashrate_hashes_per_second", "gauge",
         "The pool's view of the rate: accepted shares' difficulty times 2^32 per second over the window named.");
  for (const auto& [window, value] : {std::pair{"1m", s.effective_1m}, {"15m", s.effective_15m}})
    sample(out, "vornminer_effective_hashrate_hashes_per_second", label("window", window), format_sample(value));

  single(out, "vornminer_accepted_difficulty_total", "counter",
         "Difficulty of every accepted share summed; times 2^32 per second it is the effective hash rate.",
         format_sample(s.accepted_difficulty));

  family(out, "vornminer_server_up", "gauge", "1 while the session on the configured server runs with fresh work.");
  for (const ServerSnapshot& v : s.servers)
    sample(out, "vornminer_server_up", label("server", v.server), v.up ? "1" : "0");
  family(out, "vornminer_server_attempts_total", "counter", "Connection attempts to the configured server.");
  for (const ServerSnapshot& v : s.servers)
    sample(out, "vornminer_server_attempts_total", label("server", v.server), integer(v.attempts));
  family(out, "vornminer_server_failures_total", "counter",
         "Failed attempts and sessions of the configured server by reason.");
  for (const ServerSnapshot& v : s.servers)
    for (size_t r = 0; r < stratum::kFailureReasons; ++r)
      sample(out, "vornminer_server_failures_total",
             label("server", v.server) + "," +
                 label("reason", stratum::failure_reason_name(static_cast<stratum::FailureReason>(r))),
             integer(v.failures[r]));
  family(out, "vornminer_server_last_accepted_share_timestamp_seconds", "gauge",
         "Unix time of the last share the configured server accepted; 0 before the first.");
  for (const ServerSnapshot& v : s.servers)
    sample(out, "vornminer_server_last_accepted_share_timestamp_seconds", label("server", v.server),
           integer(static_cast<uint64_t>(v.last_accepted_unix < 0 ? 0 : v.last_accepted_unix)));
  family(out, "vornminer_server_share_latency_seconds", "histogram",
         "Seconds from submitting a share to the configured server's reply.");
  for (const ServerSnapshot& v : s.servers)
    histogram(out, "vornminer_server_share_latency_seconds", label("server", v.server), v.share_latency);

  single(out, "vornminer_failovers_total", "counter",
         "Sessions started on another configured server than the one before.", integer(s.failovers));
  single(out, "vornminer_failbacks_total", "counter",
         "Sessions started on the primary again after the secondary.", integer(s.failbacks));

  family(out, "vornminer_connection_policy_state", "gauge",
         "1 for the connection policy's current state, 0 for the others.");
  for (int i = 0; i < stratum::kPolicyStateCount; ++i) {
    const auto state = static_cast<stratum::PolicyState>(i);
    sample(out, "vornminer_connection_policy_state", label("state", stratum::policy_state_name(state)),
           state == s.policy_state ? "1" : "0");
  }
  return out;
}

}  // namespace api
