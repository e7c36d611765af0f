// The message reader over a scripted connection (no server): it handles the
// lines the handshake kept and then those it reads, and tells the session
// thread how the connection ended.
#include "stratum/session.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "mining/state.h"
#include "stratum/network.h"
#include "tests/unit/stratum/scripted_connection.h"

namespace stratum {
namespace {

std::string difficulty(const char* value) {
  return std::string(R"({"id":null,"method":"mining.set_difficulty","params":[)") + value + "]}";
}

double share_diff() {
  std::lock_guard<std::mutex> guard(mining::G.lock);
  return mining::G.share_diff;
}

struct ReaderCase {
  const char* name;
  NetEnd end;        // how the stream ends after the pool's lines
  int went_silent;   // what the reader tells the session thread
  const char* said;  // the reader's own line, "" for none
  bool has_job = false;  // the session already has work when the reader starts
};

class ReaderOverScript : public ::testing::TestWithParam<ReaderCase> {
 protected:
  void TearDown() override {
    g_timeouts = PoolTimeouts{};
    mining::G.has_job.store(0);
  }
};

TEST_P(ReaderOverScript, HandlesKeptThenReadLinesAndSaysHowTheConnectionEnded) {
  const ReaderCase& c = GetParam();
  g_timeouts.silence_s = 7;
  mining::G.has_job.store(c.has_job ? 1 : 0);
  ScriptedConnection conn({difficulty("0.25"), difficulty("0.125")}, c.end);
  SessionLink link{conn, "pool:3333"};
  testing::internal::CaptureStderr();
  net_reader_fn({difficulty("0.5")}, link);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(conn.lines_read(), 2u);
  EXPECT_EQ(share_diff(), 0.125) << "the kept line first, then the read ones in order";
  EXPECT_NE(err.find("[diff] share difficulty -> 0.50000000"), std::string::npos) << err;
  EXPECT_LT(err.find("-> 0.50000000"), err.find("-> 0.25000000")) << err;
  EXPECT_EQ(link.alive.load(), 0) << "the reader's last act";
  EXPECT_EQ(link.went_silent.load(), c.went_silent);
  if (c.said[0] != '\0') {
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
  } else {
    EXPECT_EQ(err.find("[pool]"), std::string::npos) << err;
  }
  EXPECT_TRUE(conn.sent.empty()) << "the reader never writes";
}

INSTANTIATE_TEST_SUITE_P(
    Reader, ReaderOverScript,
    ::testing::Values(ReaderCase{"PoolClosed", NetEnd::kClosed, 0, ""},
                      ReaderCase{"PoolWentSilent", NetEnd::kTimedOut, 1,
                                 "[pool] no line from pool:3333 for 7 s; reconnecting\n", true},
                      // Difficulty lines are no work: the time without a job counts.
                      ReaderCase{"PoolSentNoJob", NetEnd::kTimedOut, 1,
                                 "[pool] no job from pool:3333 for 7 s; reconnecting\n"},
                      ReaderCase{"Stopped", NetEnd::kStopped, 0, ""}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stratum
