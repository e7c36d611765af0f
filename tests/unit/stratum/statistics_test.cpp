// The statistics line's hash rate: the first line of the process is over the
// time since the first session started, later ones over the time since the
// line before.
#include "stratum/statistics.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "mining/state.h"
#include "platform/clock.h"
#include "stratum/status.h"

namespace stratum {
namespace {

double printed_rate(const std::string& line) {
  double rate = -1;
  EXPECT_EQ(std::sscanf(line.c_str(), "[stats] hashrate=%lf H/s", &rate), 1) << line;
  return rate;
}

TEST(RateSince, HashesOverTheSpan) {
  const struct {
    uint64_t hashes;
    int64_t since_ms, now_ms;
    double rate;
  } cases[] = {
      {1000000, 5000, 15000, 100000.0}, {1500, 1000, 1500, 3000.0},
      {0, 1000, 11000, 0.0},            {500, 0, 10000, 0.0},      // no start known
      {500, 9000, 9000, 0.0},           {500, 9000, 8000, 0.0},    // no positive span
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(rate_since(c.hashes, c.since_ms, c.now_ms), c.rate) << c.hashes << " " << c.since_ms;
}

// This binary's only caller of print_stats, so its first call is the
// process's first line.
TEST(StatisticsLine, FirstLineIsOverTheTimeSinceTheSessionStarted) {
  const int64_t saved_start = g_status.first_session_ms.load();
  g_status.first_session_ms.store(platform::steady_ms() - 10000);
  mining::G.hashes.store(3000000);
  testing::internal::CaptureStderr();
  print_stats();
  const std::string first = testing::internal::GetCapturedStderr();
  // 3,000,000 hashes in the 10 s since the session started, give or take the
  // milliseconds this test took.
  EXPECT_NEAR(printed_rate(first), 300000.0, 300000.0 * 0.02) << first;

  // The next line is over the time since this one, so with no hashes since,
  // it shows 0.0 whatever came before.
  testing::internal::CaptureStderr();
  print_stats();
  EXPECT_EQ(printed_rate(testing::internal::GetCapturedStderr()), 0.0);

  mining::G.hashes.store(0);
  g_status.first_session_ms.store(saved_start);
}

}  // namespace
}  // namespace stratum
