// The session status record: latency buckets and their bounds, reconnect
// counting, and the job id the API reads.
#include "stratum/status.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "tests/unit/stratum/test_endpoints.h"

namespace stratum {
namespace {

TEST(LatencyHistogram, ValuesLandInTheFirstBucketWhoseBoundTheyDoNotExceed) {
  const struct {
    double seconds;
    size_t bucket;
  } cases[] = {{0.0, 0},   {-1.0, 0},  {0.005, 0}, {0.0051, 1}, {0.01, 1},   {0.3, 6},
               {1.0, 7},   {2.5, 8},   {10.0, 10}, {10.001, 11}, {1e9, 11}};
  for (const auto& c : cases) {
    LatencyHistogram h;
    h.record(c.seconds);
    for (size_t i = 0; i < LatencyHistogram::kBuckets; ++i)
      EXPECT_EQ(h.bucket(i), i == c.bucket ? 1u : 0u) << c.seconds << " bucket " << i;
  }
}

TEST(LatencyHistogram, SumIsKeptInMicroseconds) {
  LatencyHistogram h;
  h.record(0.25);
  h.record(1.5);
  h.record(0.0000004);  // rounds to 0 us
  h.record(-3);         // counts as 0
  EXPECT_DOUBLE_EQ(h.sum_seconds(), 1.75);
  uint64_t total = 0;
  for (size_t i = 0; i < LatencyHistogram::kBuckets; ++i) total += h.bucket(i);
  EXPECT_EQ(total, 4u);
}

using test::server;

TEST(SessionStatus, ReconnectsCountConnectionsAfterTheFirst) {
  SessionStatus st;
  EXPECT_EQ(st.slot.load(), -1);
  st.connected_to(0, server("a", 1));
  EXPECT_EQ(st.reconnects.load(), 0u);
  EXPECT_EQ(st.connected.load(), 1);
  st.disconnected();
  EXPECT_EQ(st.connected.load(), 0);
  EXPECT_EQ(st.slot.load(), 0) << "the slot last used stays";
  st.connected_to(1, server("b", 2));
  st.disconnected();
  st.connected_to(0, server("a", 1));
  EXPECT_EQ(st.reconnects.load(), 2u);
  EXPECT_EQ(st.slot.load(), 0);
}

TEST(SessionStatus, NamesTheServerConnectedToNotTheSlotsConfiguredOne) {
  SessionStatus st;
  Endpoint got{};
  EXPECT_FALSE(st.copy_endpoint(&got)) << "nothing before the first connection";
  st.connected_to(0, server("configured.example", 3333));
  // A client.reconnect moves the miner elsewhere on the same slot.
  st.disconnected();
  st.connected_to(0, server("moved.example", 4444, 1));
  ASSERT_TRUE(st.copy_endpoint(&got));
  EXPECT_STREQ(got.host, "moved.example");
  EXPECT_EQ(got.port, 4444);
  EXPECT_EQ(got.tls, 1);
  st.disconnected();
  ASSERT_TRUE(st.copy_endpoint(&got));
  EXPECT_STREQ(got.host, "moved.example") << "the server last used stays";
}

TEST(SessionStatus, JobIdAndArrivalGoTogether) {
  SessionStatus st;
  char id[8];
  st.copy_job_id(id, sizeof id);
  EXPECT_STREQ(id, "");
  EXPECT_EQ(st.job_arrived_ms.load(), 0);
  st.job_arrived("abcdefghij");
  EXPECT_GT(st.job_arrived_ms.load(), 0);
  st.copy_job_id(id, sizeof id);
  EXPECT_STREQ(id, "abcdefg") << "cut to the buffer";
  char wide[300];
  st.job_arrived(std::string(255, 'x').c_str());
  st.copy_job_id(wide, sizeof wide);
  EXPECT_EQ(std::string(wide), std::string(255, 'x')) << "the longest job id is kept whole";
  st.disconnected();
  st.copy_job_id(wide, sizeof wide);
  EXPECT_STREQ(wide, "");
  EXPECT_EQ(st.job_arrived_ms.load(), 0);
}

}  // namespace
}  // namespace stratum
