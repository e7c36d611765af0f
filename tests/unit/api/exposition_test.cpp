// The Prometheus text of a known snapshot, byte for byte: metric names, HELP
// and TYPE lines, label escaping, number formats, the histogram series.
#include "api/exposition.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "known_snapshot.h"

namespace api {
namespace {

constexpr const char* kKnownText = R"(# HELP vornminer_hashes_total Hashes computed by all worker threads since the miner started.
# TYPE vornminer_hashes_total counter
vornminer_hashes_total 18446744073709551615
# HELP vornminer_shares_total Submitted shares by the pool's verdict.
# TYPE vornminer_shares_total counter
vornminer_shares_total{result="accepted"} 12
vornminer_shares_total{result="rejected"} 3
vornminer_shares_total{result="stale"} 2
vornminer_shares_total{result="duplicate"} 1
# HELP vornminer_blocks_total Digests found that met the network target.
# TYPE vornminer_blocks_total counter
vornminer_blocks_total 4
# HELP vornminer_node_blocks_total Blocks sent to a node (solo mining) by its verdict.
# TYPE vornminer_node_blocks_total counter
vornminer_node_blocks_total{result="accepted"} 3
vornminer_node_blocks_total{result="rejected"} 1
# HELP vornminer_reconnects_total Pool connections made after the first one.
# TYPE vornminer_reconnects_total counter
vornminer_reconnects_total 5
# HELP vornminer_shares_dropped_total Found shares dropped from the full queue: found faster than they could be sent.
# TYPE vornminer_shares_dropped_total counter
vornminer_shares_dropped_total 9
# HELP vornminer_block_candidates_dropped_total Block candidates among the dropped shares (the queue holds at most 16384).
# TYPE vornminer_block_candidates_dropped_total counter
vornminer_block_candidates_dropped_total 6
# HELP vornminer_submits_forgotten_total Submits forgotten without a reply: more than 4096 were waiting for one.
# TYPE vornminer_submits_forgotten_total counter
vornminer_submits_forgotten_total 8
# HELP vornminer_hashrate_hashes_per_second Hashes per second of all worker threads over the last statistics interval.
# TYPE vornminer_hashrate_hashes_per_second gauge
vornminer_hashrate_hashes_per_second 1234567.25
# HELP vornminer_threads Worker threads running.
# TYPE vornminer_threads gauge
vornminer_threads 2
# HELP vornminer_share_difficulty Share difficulty in force.
# TYPE vornminer_share_difficulty gauge
vornminer_share_difficulty 0.0005
# HELP vornminer_pool_connected 1 while connected to the pool endpoint named, 0 otherwise.
# TYPE vornminer_pool_connected gauge
vornminer_pool_connected{endpoint="po\"ol\\a\nb:3333",tls="1"} 1
# HELP vornminer_job_age_seconds Seconds since the current job arrived; +Inf while there is no job.
# TYPE vornminer_job_age_seconds gauge
vornminer_job_age_seconds 7.25
# HELP vornminer_paused 1 while hashing is paused by the PAUSE command.
# TYPE vornminer_paused gauge
vornminer_paused 0
# HELP vornminer_build_info Always 1; the labels name the build and the hashing engine.
# TYPE vornminer_build_info gauge
vornminer_build_info{version="1.1.0",engine="avx2",kernel="avx2"} 1
# HELP vornminer_share_latency_seconds Seconds from submitting a share to the pool's reply.
# TYPE vornminer_share_latency_seconds histogram
vornminer_share_latency_seconds_bucket{le="0.01"} 1
vornminer_share_latency_seconds_bucket{le="0.1"} 3
vornminer_share_latency_seconds_bucket{le="1"} 6
vornminer_share_latency_seconds_bucket{le="+Inf"} 7
vornminer_share_latency_seconds_sum 12.5
vornminer_share_latency_seconds_count 7
)";

TEST(Exposition, KnownStateRendersExactly) { EXPECT_EQ(render_metrics(known_snapshot()), kKnownText); }

// The lines that change with the connection and job state; the rest of the
// text is covered above.
TEST(Exposition, DisconnectedWithoutJobOrWhilePaused) {
  MetricsSnapshot s = known_snapshot();
  s.endpoint = "127.0.0.1:3333";
  s.tls = false;
  s.connected = false;
  s.has_job = false;
  s.paused = true;
  s.share_latency = {};
  const std::string text = render_metrics(s);
  for (const char* line : {"\nvornminer_pool_connected{endpoint=\"127.0.0.1:3333\",tls=\"0\"} 0\n",
                           "\nvornminer_job_age_seconds +Inf\n", "\nvornminer_paused 1\n",
                           "\nvornminer_share_latency_seconds_bucket{le=\"+Inf\"} 0\n",
                           "\nvornminer_share_latency_seconds_count 0\n"})
    EXPECT_NE(text.find(line), std::string::npos) << "missing" << line << "in:\n" << text;
}

TEST(Exposition, EveryFamilyHasOneHelpAndOneTypeLineBeforeItsSamples) {
  const std::string text = render_metrics(known_snapshot());
  const char* families[] = {"vornminer_hashes_total", "vornminer_shares_total", "vornminer_blocks_total",
                            "vornminer_node_blocks_total",
                            "vornminer_reconnects_total", "vornminer_shares_dropped_total",
                            "vornminer_block_candidates_dropped_total", "vornminer_submits_forgotten_total",
                            "vornminer_hashrate_hashes_per_second",
                            "vornminer_threads", "vornminer_share_difficulty", "vornminer_pool_connected",
                            "vornminer_job_age_seconds", "vornminer_paused", "vornminer_build_info",
                            "vornminer_share_latency_seconds"};
  for (const std::string name : families) {
    const size_t help = text.find("# HELP " + name + " ");
    const size_t type = text.find("# TYPE " + name + " ");
    ASSERT_NE(help, std::string::npos) << name;
    EXPECT_EQ(text.find("# HELP " + name + " ", help + 1), std::string::npos) << name;
    EXPECT_LT(help, type) << name;
    EXPECT_GT(text.find("\n" + name, type), type) << name;
  }
}

TEST(Exposition, LabelValuesAndSampleNumbers) {
  const struct {
    std::string in, out;
  } labels[] = {
      {"plain", "plain"},        {"a\"b", "a\\\"b"}, {"a\\b", "a\\\\b"},
      {"a\nb", "a\\nb"},         {"\\\"\n", "\\\\\\\"\\n"}, {"tab\tcr\r", "tab\tcr\r"},
  };
  for (const auto& c : labels) EXPECT_EQ(escape_label_value(c.in), c.out) << c.in;

  const struct {
    double in;
    const char* out;
  } numbers[] = {{0.0, "0"},       {1.0, "1"},         {0.1, "0.1"},      {2.5, "2.5"},
                 {1e21, "1e+21"},  {0.0005, "0.0005"}, {-3.0, "-3"},      {INFINITY, "+Inf"},
                 {-INFINITY, "-Inf"}, {NAN, "NaN"},    {123456789.5, "123456789.5"},
                 {0.00001, "1e-05"}, {1234567.25, "1234567.25"}, {1.8446744073709552e19, "18446744073709551616"}};
  for (const auto& c : numbers) EXPECT_EQ(format_sample(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace api
