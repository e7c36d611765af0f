// Rates over the last statistics interval, the figures the collector reads
// from the live state, and the --api address form.
#include "api/collector.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/api.h"
#include "mining/state.h"
#include "mining/thread_hashes.h"
#include "mining/workers.h"
#include "platform/clock.h"
#include "stratum/events.h"
#include "stratum/network.h"
#include "stratum/status.h"

namespace api {
namespace {

TEST(RateSampler, RatesComeFromTheLastTwoSamplesAnIntervalApart) {
  struct Step {
    int64_t ms;
    uint64_t total;
    std::vector<uint64_t> threads;
    double rate;         // expected after this observation
    double thread1_rate;
  };
  const Step steps[] = {
      {1000, 500, {200, 300}, 0, 0},         // one sample and nothing since: no rate yet
      {5000, 900, {400, 500}, 100, 50},      // too soon to be taken: the rate so far, (900-500)/4
      {11000, 10500, {5200, 5300}, 1000, 500},  // 10 s later: (10500-500)/10
      {12000, 99999, {9, 9}, 1000, 500},     // too soon: the rate stays
      {21000, 20500, {10200, 10300}, 1000, 500},
      {41000, 20500, {10200, 10300}, 0, 0},  // nothing hashed for 20 s
  };
  RateSampler sampler(10000);
  for (const Step& s : steps) {
    sampler.observe(s.ms, s.total, s.threads.data(), s.threads.size());
    EXPECT_DOUBLE_EQ(sampler.rate(), s.rate) << "at " << s.ms;
    EXPECT_DOUBLE_EQ(sampler.thread_rate(1), s.thread1_rate) << "at " << s.ms;
  }
  EXPECT_DOUBLE_EQ(sampler.thread_rate(7), 0.0) << "a thread index never sampled";
}

TEST(RateSampler, ACounterThatWentBackIsNoNegativeRate) {
  RateSampler sampler(1000);
  const uint64_t before[] = {100};
  const uint64_t after[] = {50};
  sampler.observe(0, 100, before, 1);
  sampler.observe(1000, 50, after, 1);
  EXPECT_DOUBLE_EQ(sampler.rate(), 0.0);
  EXPECT_DOUBLE_EQ(sampler.thread_rate(0), 0.0);
}

// The collector reads the process-wide records; the test sets them and the
// fixture puts them back, also after a failed assertion.
class CollectorTest : public ::testing::Test {
 protected:
  void TearDown() override {
    stratum::g_status.disconnected();
    mining::g_paused.store(0);
    mining::g_running_threads.store(0);
    stratum::N.ep_count = 0;
  }
};

// Before a whole interval has passed, the rate is over the time since the
// first session started, when every counter was 0: not 0 for the first ten
// seconds. The collector takes the start from the status record and the
// counts from G and the thread counters, so the test sets those.
TEST_F(CollectorTest, FirstRateIsOverTheTimeSinceTheSessionStarted) {
  const int64_t saved_start = stratum::g_status.first_session_ms.exchange(0);
  Collector collector;
  EXPECT_DOUBLE_EQ(collector.collect().hashrate, 0.0) << "before any session";

  const int64_t now = platform::steady_ms();
  stratum::g_status.first_session_ms.store(now - 4000);
  mining::G.hashes.store(2000000);
  mining::g_thread_hashes[0].hashes.store(500000);
  mining::g_running_threads.store(1);
  const MetricsSnapshot s = collector.collect();
  // 2,000,000 hashes over 4 s, give or take the milliseconds since `now`.
  EXPECT_NEAR(s.hashrate, 500000.0, 500000.0 * 0.02);
  ASSERT_EQ(s.thread_hashrates.size(), 1u);
  EXPECT_NEAR(s.thread_hashrates[0], 125000.0, 125000.0 * 0.02);

  mining::G.hashes.store(0);
  mining::g_thread_hashes[0].hashes.store(0);
  mining::g_running_threads.store(0);
  stratum::g_status.first_session_ms.store(saved_start);
}

TEST_F(CollectorTest, ReadsTheLiveRecords) {
  stratum::NetworkRecord& n = stratum::N;
  std::snprintf(n.ep[0].host, sizeof n.ep[0].host, "%s", "primary.example");
  n.ep[0].port = 3333;
  n.ep[0].tls = 0;
  std::snprintf(n.ep[1].host, sizeof n.ep[1].host, "%s", "::1");
  n.ep[1].port = 4444;
  n.ep[1].tls = 1;
  n.ep_count = 2;

  Collector collector;
  MetricsSnapshot s = collector.collect();
  EXPECT_EQ(s.version, "1.1.0");
  EXPECT_EQ(s.endpoint, "primary.example:3333") << "before any connection: the primary";
  EXPECT_FALSE(s.connected);
  EXPECT_FALSE(s.has_job);
  EXPECT_EQ(s.threads, 0);
  EXPECT_TRUE(s.thread_hashrates.empty());

  stratum::g_status.connected_to(1, n.ep[1]);
  stratum::g_status.share_diff.store(0.25);
  stratum::g_status.job_arrived("job-7");
  mining::G.accepted.fetch_add(3);
  mining::g_paused.store(1);
  mining::g_running_threads.store(3);
  stratum::g_status.share_latency.record(0.02);
  s = collector.collect();
  EXPECT_EQ(s.endpoint, "::1:4444");
  EXPECT_TRUE(s.tls);
  EXPECT_TRUE(s.connected);
  EXPECT_TRUE(s.has_job);
  EXPECT_EQ(s.job_id, "job-7");
  EXPECT_GE(s.job_age_seconds, 0.0);
  EXPECT_DOUBLE_EQ(s.share_difficulty, 0.25);
  EXPECT_GE(s.accepted, 3u);
  EXPECT_TRUE(s.paused);
  EXPECT_EQ(s.threads, 3);
  EXPECT_EQ(s.thread_hashrates.size(), 3u);
  ASSERT_EQ(s.share_latency.cumulative.size(), s.share_latency.bounds.size() + 1);
  EXPECT_EQ(s.share_latency.count(), 1u);

  stratum::g_status.disconnected();
  s = collector.collect();
  EXPECT_FALSE(s.connected);
  EXPECT_FALSE(s.has_job);
  EXPECT_EQ(s.endpoint, "::1:4444") << "the endpoint last used";

  // A client.reconnect sent the miner to another server on the same slot:
  // the API names that one.
  stratum::Endpoint moved{};
  std::snprintf(moved.host, sizeof moved.host, "%s", "moved.example");
  moved.port = 5555;
  moved.tls = 0;
  stratum::g_status.connected_to(1, moved);
  s = collector.collect();
  EXPECT_EQ(s.endpoint, "moved.example:5555");
  EXPECT_FALSE(s.tls);
  EXPECT_TRUE(s.connected);
}

TEST_F(CollectorTest, ReadsTheFleetRecord) {
  stratum::NetworkRecord& n = stratum::N;
  std::snprintf(n.ep[0].host, sizeof n.ep[0].host, "%s", "a.example");
  n.ep[0].port = 3333;
  std::snprintf(n.ep[1].host, sizeof n.ep[1].host, "%s", "b.example");
  n.ep[1].port = 4444;
  n.ep[1].tls = 1;
  n.ep_count = 2;
  stratum::FleetStatus& f = stratum::g_fleet;
  f.servers[1].attempts.store(5);
  f.failed(1, stratum::FailureReason::kTls);
  f.share_accepted(1, 0.5);
  f.set_state(stratum::PolicyState::kMining);
  f.attempt_slot.store(1);
  f.events.add("threads", "thread count -> 3");
  stratum::g_status.connected_to(1, n.ep[1]);
  stratum::g_status.job_arrived("j");

  Collector collector;
  const MetricsSnapshot s = collector.collect();
  ASSERT_EQ(s.servers.size(), 2u);
  EXPECT_EQ(s.servers[0].server, "a.example:3333");
  EXPECT_FALSE(s.servers[0].up);
  EXPECT_EQ(s.servers[1].server, "b.example:4444");
  EXPECT_TRUE(s.servers[1].tls);
  EXPECT_TRUE(s.servers[1].up) << "its session runs with a fresh job";
  EXPECT_TRUE(s.servers[1].live);
  EXPECT_EQ(s.servers[1].attempts, 5u);
  EXPECT_EQ(s.servers[1].failures[static_cast<size_t>(stratum::FailureReason::kTls)], 1u);
  EXPECT_GE(s.servers[1].accepted, 1u);
  EXPECT_GT(s.servers[1].last_accepted_unix, 0);
  EXPECT_GE(s.accepted_difficulty, 0.5);
  EXPECT_EQ(s.policy_state, stratum::PolicyState::kMining);
  EXPECT_TRUE(s.failing_over);
  ASSERT_FALSE(s.events.empty());
  EXPECT_EQ(s.events.back().text, "thread count -> 3");
  EXPECT_GT(s.now_unix, 1600000000);
  EXPECT_FALSE(s.system.empty());

  stratum::g_status.disconnected();
  EXPECT_FALSE(collector.collect().servers[1].up) << "no session, not up";
}

TEST(ListenAddress, Forms) {
  const struct {
    const char* text;
    bool ok;
    const char* host;
    int port;
  } cases[] = {
      {"127.0.0.1:4068", true, "127.0.0.1", 4068}, {"::1:4068", true, "::1", 4068},
      {"[::1]:4068", true, "::1", 4068},           {"0.0.0.0:0", true, "0.0.0.0", 0},
      {"10.1.2.3:65535", true, "10.1.2.3", 65535}, {"127.0.0.1:65536", false, "", 0},
      {"127.0.0.1:", false, "", 0},                {"127.0.0.1", false, "", 0},
      {":4068", false, "", 0},                     {"localhost:4068", false, "", 0},
      {"127.0.0.1:40x8", false, "", 0},            {"127.0.0.1:-1", false, "", 0},
      {"127.0.0.1:000004068", false, "", 0},       {"[::1:4068", false, "", 0},
  };
  for (const auto& c : cases) {
    std::string host = "unchanged";
    int port = -7;
    EXPECT_EQ(parse_listen_address(c.text, &host, &port), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(host, c.host) << c.text;
      EXPECT_EQ(port, c.port) << c.text;
    }
  }
}

}  // namespace
}  // namespace api
