// The JSON summary of a known snapshot, byte for byte, and the values JSON
// cannot carry.
#include "api/summary.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "known_snapshot.h"

namespace api {
namespace {

TEST(Summary, KnownStateRendersExactly) {
  EXPECT_EQ(render_summary(known_snapshot()),
            "{\"version\":\"1.1.0\",\"engine\":\"avx2\",\"kernel\":\"avx2\",\"uptime_seconds\":125.5,"
            "\"hashes\":18446744073709551615,\"hashrate\":1234567.25,\"threads\":2,"
            "\"thread_hashrates\":[617283.5,617283.75],"
            "\"shares\":{\"accepted\":12,\"rejected\":3,\"stale\":2,\"duplicate\":1},\"blocks\":4,"
            "\"node_blocks\":{\"accepted\":3,\"rejected\":1},"
            "\"reconnects\":5,\"share_difficulty\":0.0005,"
            "\"pool\":{\"endpoint\":\"po\\\"ol\\\\a\\u000ab:3333\",\"tls\":true,\"connected\":true},"
            "\"job\":{\"id\":\"j\\\"1\",\"age_seconds\":7.25},\"paused\":false,"
            "\"share_latency\":{\"count\":7,\"sum_seconds\":12.5,\"buckets\":[{\"le\":0.01,\"count\":1},"
            "{\"le\":0.1,\"count\":3},{\"le\":1,\"count\":6}]}}\n");
}

TEST(Summary, NoJobNoThreadsAndNonFiniteNumbersAreNull) {
  MetricsSnapshot s = known_snapshot();
  s.has_job = false;
  s.thread_hashrates.clear();
  s.hashrate = NAN;
  s.share_difficulty = INFINITY;
  const std::string json = render_summary(s);
  for (const char* part : {"\"job\":null,", "\"thread_hashrates\":[],", "\"hashrate\":null,",
                           "\"share_difficulty\":null,"})
    EXPECT_NE(json.find(part), std::string::npos) << part << " in " << json;
  EXPECT_EQ(json.find("j\\\"1"), std::string::npos) << "a job id without a job";
}

}  // namespace
}  // namespace api
