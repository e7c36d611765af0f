// The second pass: run options into the endpoint record and the settings.
#include "frontend/options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "api/api.h"
#include "mining/sha256d.h"
#include "stratum/credentials.h"
#include "stratum/network.h"
#include "command_line.h"

namespace frontend {
namespace {

class RunOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stratum::N.ep_count = 0;
    for (stratum::Endpoint& ep : stratum::N.ep) ep = stratum::Endpoint{};
    stratum::g_worker[0] = '\0';
    std::strcpy(stratum::g_password, "x");
    stratum::g_tls_ca_path[0] = '\0';
    mining::g_fast_engine = 1;
    api::g_listen.clear();
    api::g_token.clear();
    stratum::g_timeouts = stratum::PoolTimeouts{};
  }

  RunOptions parse(std::vector<std::string> args) { return command_line_.parse(std::move(args)); }

  CommandLine command_line_;
};

TEST_F(RunOptionsTest, UrlSplitsAtTheLastColon) {
  parse({"--url", "::1:3333", "--url2", "pool.example:65535"});
  ASSERT_EQ(stratum::N.ep_count, 2);
  EXPECT_STREQ(stratum::N.ep[0].host, "::1");
  EXPECT_EQ(stratum::N.ep[0].port, 3333);
  EXPECT_STREQ(stratum::N.ep[1].host, "pool.example");
  EXPECT_EQ(stratum::N.ep[1].port, 65535);
}

// --url is the primary and --url2 the secondary whatever their order; a
// later one replaces the earlier of its own kind only; a secondary alone is
// the only server.
TEST_F(RunOptionsTest, UrlIsThePrimaryUrl2TheSecondaryAndTheLaterOfEachWins) {
  const struct Case {
    std::vector<std::string> args;
    std::vector<std::string> hosts;
  } cases[] = {
      {{"--url2", "b:2", "--url", "a:1"}, {"a", "b"}},
      {{"--url2", "b:2", "--url", "a:1", "--url", "c:3"}, {"c", "b"}},
      {{"-o", "a:1", "-o", "c:3"}, {"c"}},
      {{"--url2", "b:2", "--url2", "d:4", "--url", "a:1"}, {"a", "d"}},
      {{"--url2", "b:2"}, {"b"}},
  };
  for (const Case& c : cases) {
    SetUp();
    parse(c.args);
    ASSERT_EQ(stratum::N.ep_count, static_cast<int>(c.hosts.size())) << c.args[1];
    for (size_t i = 0; i < c.hosts.size(); ++i) EXPECT_EQ(stratum::N.ep[i].host, c.hosts[i]) << c.args[1];
  }
}

// A port is checked when the option is read: one line, and the pass stops
// (status 2); an empty host is left to the connection to refuse.
TEST_F(RunOptionsTest, PortsOutside1To65535AreRefusedWhenRead) {
  struct Case {
    std::vector<std::string> args;
    const char* said;  // empty: accepted
  } cases[] = {
      {{"--url", ":1"}, ""},
      {{"--url", "h:65535"}, ""},
      {{"--url", "127.0.0.1:99999"}, "error: --url 127.0.0.1:99999: port 99999 is not in 1-65535\n"},
      {{"-o", "h:0"}, "error: -o h:0: port 0 is not in 1-65535\n"},
      {{"--url", "a:1", "--url2", "[::1]:70000"}, "error: --url2 [::1]:70000: port 70000 is not in 1-65535\n"},
      {{"--url=h:abc"}, "error: --url h:abc: port abc is not in 1-65535\n"},
      {{"--url", "h:3333x"}, "error: --url h:3333x: port 3333x is not in 1-65535\n"},
      {{"--url", "h:"}, "error: --url h:: the port is missing\n"},
      {{"--url", "h:099999999999"}, "error: --url h:099999999999: port 099999999999 is not in 1-65535\n"},
      // --api names its port and range as --url does; port 0 asks for any.
      {{"--api", "127.0.0.1:99999"}, "error: --api 127.0.0.1:99999: port 99999 is not in 0-65535\n"},
      {{"--api", "[::1]:8x"}, "error: --api [::1]:8x: port 8x is not in 0-65535\n"},
      {{"--api", "127.0.0.1:0"}, ""},
      {{"--api", "localhost:1"}, "error: --api expects HOST:PORT with an IP address as HOST, not 'localhost:1'\n"},
  };
  for (const Case& c : cases) {
    SetUp();
    testing::internal::CaptureStderr();
    const RunOptions o = parse(c.args);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, c.said) << c.args.back();
    EXPECT_EQ(o.refused, c.said[0] != '\0') << c.args.back();
  }
}

TEST_F(RunOptionsTest, LongHostIsCutTo127) {
  parse({"--url", std::string(300, 'h') + ":1"});
  EXPECT_EQ(std::strlen(stratum::N.ep[0].host), 127u);
  EXPECT_EQ(stratum::N.ep[0].port, 1);
}

TEST_F(RunOptionsTest, TlsFlagsApplyAfterThePassWhateverTheOrder) {
  parse({"--tls", "--url", "a:1"});
  EXPECT_EQ(stratum::N.ep[0].tls, 1);
  SetUp();
  parse({"--url2", "b:2", "--tls2", "--url", "a:1"});
  EXPECT_EQ(stratum::N.ep[0].tls, 0);
  EXPECT_EQ(stratum::N.ep[1].tls, 1);
  SetUp();
  // A secondary alone takes its own TLS request into the primary's slot.
  parse({"--tls2", "--url2", "b:2"});
  ASSERT_EQ(stratum::N.ep_count, 1);
  EXPECT_EQ(stratum::N.ep[0].tls, 1);
  SetUp();
  parse({"--tls2", "--url", "a:1"});  // a single endpoint: --tls2 does nothing
  EXPECT_EQ(stratum::N.ep[0].tls, 0);
}

TEST_F(RunOptionsTest, ThreadsAreClamped) {
  struct Case {
    const char* value;
    int want;
  } cases[] = {{"0", 1}, {"abc", 1}, {"-3", 1}, {"8", 8}, {"256", 256}, {"1000", 256}, {" 12x", 12}};
  for (const Case& c : cases) EXPECT_EQ(parse({"--threads", c.value}).threads, c.want) << c.value;
}

TEST_F(RunOptionsTest, EngineChoiceIsCaseSensitive) {
  parse({"--engine", "ref"});
  EXPECT_EQ(mining::g_fast_engine, 0);
  parse({"--engine", "fast"});
  EXPECT_EQ(mining::g_fast_engine, 1);
  parse({"--engine", "FAST"});
  EXPECT_EQ(mining::g_fast_engine, 0);
}

TEST_F(RunOptionsTest, TextSettingsAreCutToTheirWidths) {
  parse({"--worker", std::string(300, 'w'), "--password", std::string(200, 'p'), "--tls-ca",
         std::string(500, 'c')});
  EXPECT_EQ(std::strlen(stratum::g_worker), 255u);
  EXPECT_EQ(std::strlen(stratum::g_password), 127u);
  EXPECT_EQ(std::strlen(stratum::g_tls_ca_path), 399u);
}

TEST_F(RunOptionsTest, ValuesAreConsumedWhateverTheyLookLike) {
  RunOptions o = parse({"--mode", "--benchmark", "--worker", "--tls", "--seconds", "2.5"});
  EXPECT_FALSE(o.benchmark) << "--benchmark was the value of --mode";
  EXPECT_FALSE(o.tls) << "--tls was the value of --worker";
  EXPECT_STREQ(stratum::g_worker, "--tls");
  EXPECT_DOUBLE_EQ(o.seconds, 2.5);
}

TEST_F(RunOptionsTest, MissingValuesAndUnknownArgumentsAreSkipped) {
  RunOptions o = parse({"--bogus", "--difficulty", "0.5", "--wizard", "--password"});
  EXPECT_DOUBLE_EQ(o.difficulty, 0.5);
  EXPECT_STREQ(stratum::g_password, "x");
}

TEST_F(RunOptionsTest, ApiAddressAndTokenAreTakenAsGiven) {
  parse({"--api", "0.0.0.0:4068", "--api-token", "a b", "--url", "h:1"});
  EXPECT_EQ(api::g_listen, "0.0.0.0:4068");
  EXPECT_EQ(api::g_token, "a b");
  EXPECT_EQ(stratum::N.ep_count, 1);
  parse({"--api", "127.0.0.1:1", "--api", "::1:2", "--api-token"});
  EXPECT_EQ(api::g_listen, "::1:2") << "the later one wins";
  EXPECT_EQ(api::g_token, "a b") << "a missing value is skipped";
}

TEST_F(RunOptionsTest, PoolTimeoutsAreWholeSecondsWithinADay) {
  EXPECT_EQ(stratum::g_timeouts.handshake_s, 30);
  EXPECT_EQ(stratum::g_timeouts.silence_s, 180);
  EXPECT_EQ(stratum::g_timeouts.primary_check_s, 300);
  struct Case {
    const char* value;
    int want;
  } cases[] = {{"5", 5}, {"0", 1}, {"-7", 1}, {"abc", 1}, {"86400", 86400}, {"99999999999", 86400}, {"12s", 12}};
  for (const Case& c : cases) {
    parse({"--handshake-timeout", c.value, "--pool-timeout", c.value, "--primary-check", c.value});
    EXPECT_EQ(stratum::g_timeouts.handshake_s, c.want) << c.value;
    EXPECT_EQ(stratum::g_timeouts.silence_s, c.want) << c.value;
    EXPECT_EQ(stratum::g_timeouts.primary_check_s, c.want) << c.value;
  }
}

}  // namespace
}  // namespace frontend
