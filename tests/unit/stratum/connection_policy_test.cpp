// The connection policy walked through event sequences with a fake clock and
// no sockets: which server next, when to wait, when to ask a server whether it
// speaks TLS, failover after three failures on either side, fail-back, the
// one-connection redirect, and STOP before every step.
#include "stratum/connection_policy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/unit/stratum/test_endpoints.h"

namespace stratum {
namespace {

using test::server;

const Endpoint kServers[2] = {server("p", 1), server("s", 2)};
constexpr int kPrimaryCheckS = 300;

// One thing that happens to the policy, or a call whose answer is checked.
struct Op {
  enum Kind { kNext, kConnectFailed, kHandshakeFailed, kProbed, kStarted, kJob, kAccepted, kEnded, kDue, kAdvance };
  Kind kind = kNext;
  std::string want;     // kNext: the step as text; kConnectFailed, kHandshakeFailed: the reason
  std::string message;  // kNext: what it says first
  bool flag = false;    // kHandshakeFailed: silent plain; kProbed: speaks TLS; kEnded: got a reply; kDue: expected
  SessionEnd end = SessionEnd::kClosed;
  std::optional<ReconnectRequest> request;
  int64_t ms = 0;
};

Op op(Op::Kind kind, std::string want = "", std::string message = "", bool flag = false) {
  Op o;
  o.kind = kind;
  o.want = std::move(want);
  o.message = std::move(message);
  o.flag = flag;
  return o;
}
Op next(std::string want, std::string message = "") { return op(Op::kNext, std::move(want), std::move(message)); }
Op refused(std::string reason = "connection refused") { return op(Op::kConnectFailed, std::move(reason)); }
Op handshake_failed(bool silent_plain = false, std::string reason = "") {
  return op(Op::kHandshakeFailed, std::move(reason), "", silent_plain);
}
Op probed(bool speaks_tls) { return op(Op::kProbed, "", "", speaks_tls); }
Op started() { return op(Op::kStarted); }
Op job() { return op(Op::kJob); }
Op accepted() { return op(Op::kAccepted); }
Op ended(SessionEnd end, bool got_reply = false) {
  Op o = op(Op::kEnded, "", "", got_reply);
  o.end = end;
  return o;
}
Op redirected_to(const char* host, int port, int wait_s) {
  Op o = ended(SessionEnd::kReconnect);
  o.request = ReconnectRequest{false, host, port, wait_s};
  return o;
}
Op reconnect_same_server() {
  Op o = ended(SessionEnd::kReconnect);
  o.request = ReconnectRequest{};
  return o;
}
Op due(bool expected) { return op(Op::kDue, "", "", expected); }
Op advance(int64_t ms) {
  Op o = op(Op::kAdvance);
  o.ms = ms;
  return o;
}

std::string text(const PolicyStep& s) {
  switch (s.action) {
    case PolicyStep::kStop:
      return "stop";
    case PolicyStep::kWait:
      return "wait " + std::to_string(s.seconds);
    case PolicyStep::kProbeTls:
      return "probe " + std::to_string(s.slot) + " " + endpoint_label(s.endpoint);
    case PolicyStep::kConnect:
      return "connect " + std::to_string(s.slot) + " " + endpoint_label(s.endpoint) +
             (s.endpoint.tls ? " tls" : "") + (s.redirected ? " redirected" : "");
  }
  return "?";
}

struct Case {
  const char* name;
  int servers;  // configured: 0, 1 or 2 of kServers
  std::vector<Op> ops;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::string kAllFailed = "connect failed on all configured endpoints; retrying in 5s\n";
const std::string kDrop = "disconnected; reconnecting...\n";
const std::string kHttp = "it answered with HTTP, not Stratum";
const std::string kPrimaryHandshakes = "[pool] p:1 failed the handshake 3 times in a row; trying s:2\n";
const std::string kPrimarySessions =
    "[pool] p:1 failed 3 times in a row (a failed handshake, or no reply to a share before it stopped reading or "
    "went silent); trying s:2\n";

// Three failed handshakes on the primary, from its first connect to the
// secondary's.
std::vector<Op> fail_over_by_handshakes() {
  return {next("connect 0 p:1"), handshake_failed(), next("wait 5"), next("connect 0 p:1"), handshake_failed(),
          next("wait 5"),        next("connect 0 p:1"), handshake_failed(), next("wait 5", kPrimaryHandshakes),
          next("connect 1 s:2")};
}

std::vector<Op> operator+(std::vector<Op> a, const std::vector<Op>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Case kCases[] = {
    {"PrimaryThenSecondaryThenAWaitWithEachReasonOnceAMinute", 2,
     {next("connect 0 p:1"), refused(), next("connect 1 s:2", "[pool] p:1: connection refused\n"), refused(),
      next("wait 5", "[pool] s:2: connection refused\n" + kAllFailed), next("connect 0 p:1"), refused(),
      next("connect 1 s:2"), refused("no answer within 10 s"),
      next("wait 5", "[pool] s:2: no answer within 10 s\n" + kAllFailed), advance(60000), next("connect 0 p:1"),
      refused(), next("connect 1 s:2", "[pool] p:1: connection refused\n")}},
    {"ANewReasonAfterAConnectionIsSaidAgain", 1,
     {next("connect 0 p:1"), refused(), next("wait 5", "[pool] p:1: connection refused\n" + kAllFailed),
      next("connect 0 p:1"), handshake_failed(), next("wait 5"), next("connect 0 p:1"), refused(),
      next("wait 5", "[pool] p:1: connection refused\n" + kAllFailed)}},
    {"NoServerConfiguredWaitsForEver", 0,
     {next("wait 5", kAllFailed), next("wait 5", kAllFailed), next("wait 5", kAllFailed)}},
    {"SecondaryConnectingAfterTheRefusingPrimary", 2,
     {next("connect 0 p:1"), refused(), next("connect 1 s:2", "[pool] p:1: connection refused\n"), started(), job(),
      ended(SessionEnd::kClosed), next("wait 2", kDrop), next("connect 0 p:1")}},
    {"ThreeFailedHandshakesOnThePrimaryTryTheSecondaryFirst", 2,
     fail_over_by_handshakes() + std::vector<Op>{refused(), next("connect 0 p:1", "[pool] s:2: connection refused\n")}},
    {"ThreeFailedHandshakesOnEachSide", 2,
     fail_over_by_handshakes() +
         std::vector<Op>{handshake_failed(), next("wait 5"), next("connect 1 s:2"), handshake_failed(),
                         next("wait 5"), next("connect 1 s:2"), handshake_failed(),
                         next("wait 5", "[pool] s:2 failed the handshake 3 times in a row; trying p:1\n"),
                         next("connect 0 p:1")}},
    {"OneServerFailsOverToNothing", 1,
     {next("connect 0 p:1"), handshake_failed(), next("wait 5"), next("connect 0 p:1"), handshake_failed(),
      next("wait 5"), next("connect 0 p:1"), handshake_failed(), next("wait 5"), next("connect 0 p:1"),
      handshake_failed(), next("wait 5"), next("connect 0 p:1")}},
    {"ADropAfterASuccessClearsTheCountAndThePrimaryComesFirst", 2,
     {next("connect 0 p:1"), handshake_failed(), next("wait 5"), next("connect 0 p:1"), handshake_failed(),
      next("wait 5"), next("connect 0 p:1"), started(), job(), ended(SessionEnd::kClosed), next("wait 2", kDrop),
      next("connect 0 p:1"), handshake_failed(), next("wait 5"), next("connect 0 p:1"), handshake_failed(),
      next("wait 5"), next("connect 0 p:1"), handshake_failed(), next("wait 5", kPrimaryHandshakes),
      next("connect 1 s:2"), started(), ended(SessionEnd::kClosed), next("wait 5", kDrop), next("connect 0 p:1")}},
    {"RestartClearsTheCount", 2,
     {next("connect 0 p:1"), handshake_failed(), next("wait 5"), next("connect 0 p:1"), handshake_failed(),
      next("wait 5"), next("connect 0 p:1"), started(), ended(SessionEnd::kRestart), next("wait 2", kDrop),
      next("connect 0 p:1"), handshake_failed(), next("wait 5"), next("connect 0 p:1")}},
    {"APoolThatStopsReadingThreeTimesIsLeft", 2,
     {next("connect 0 p:1"), started(), ended(SessionEnd::kStalled), next("wait 2", kDrop), next("connect 0 p:1"),
      started(), ended(SessionEnd::kStalled), next("wait 2", kDrop), next("connect 0 p:1"), started(),
      ended(SessionEnd::kStalled), next("wait 2", kDrop + kPrimarySessions), next("connect 1 s:2")}},
    {"APoolThatGoesSilentThreeTimesIsLeft", 2,
     {next("connect 0 p:1"), started(), ended(SessionEnd::kSilent), next("wait 2", kDrop), next("connect 0 p:1"),
      started(), ended(SessionEnd::kSilent), next("wait 2", kDrop), next("connect 0 p:1"), started(),
      ended(SessionEnd::kSilent), next("wait 2", kDrop + kPrimarySessions), next("connect 1 s:2")}},
    {"ASilentSessionThatHadARepliedShareClearsTheCount", 2,
     {next("connect 0 p:1"), started(), ended(SessionEnd::kSilent), next("wait 2", kDrop), next("connect 0 p:1"),
      started(), ended(SessionEnd::kStalled), next("wait 2", kDrop), next("connect 0 p:1"), started(),
      ended(SessionEnd::kSilent, true), next("wait 2", kDrop), next("connect 0 p:1"), started(),
      ended(SessionEnd::kStalled), next("wait 2", kDrop), next("connect 0 p:1")}},
    {"HandshakesAndStalledSessionsCountTogether", 2,
     {next("connect 0 p:1"), handshake_failed(), next("wait 5"), next("connect 0 p:1"), started(),
      ended(SessionEnd::kStalled), next("wait 2", kDrop), next("connect 0 p:1"), handshake_failed(),
      next("wait 5", kPrimarySessions), next("connect 1 s:2")}},
    {"TheSecondaryStallingThreeTimesSendsTheMinerBack", 2,
     fail_over_by_handshakes() +
         std::vector<Op>{started(), ended(SessionEnd::kStalled), next("wait 2", kDrop), next("connect 0 p:1"),
                         refused(), next("connect 1 s:2", "[pool] p:1: connection refused\n"), started(),
                         ended(SessionEnd::kSilent), next("wait 2", kDrop), next("connect 0 p:1"), refused(),
                         next("connect 1 s:2"), started(), ended(SessionEnd::kSilent),
                         next("wait 2", kDrop +
                                            "[pool] s:2 failed 3 times in a row (a failed handshake, or no reply to "
                                            "a share before it stopped reading or went silent); trying p:1\n"),
                         next("connect 0 p:1")}},
    {"OnTheSecondaryThePrimaryIsCheckedEveryIntervalAndTakenBack", 2,
     fail_over_by_handshakes() +
         std::vector<Op>{started(), due(false), advance(kPrimaryCheckS * 1000 - 1), due(false), advance(1),
                         due(true), due(false), advance(kPrimaryCheckS * 1000), due(true),
                         ended(SessionEnd::kPrimaryBack),
                         next("wait 2", "[pool] the primary p:1 answers again; moving back to it\n" + kDrop),
                         next("connect 0 p:1"), started(), advance(kPrimaryCheckS * 1000), due(false)}},
    {"ThePrimaryIsNeverCheckedFromThePrimary", 2,
     {next("connect 0 p:1"), started(), advance(kPrimaryCheckS * 2000), due(false)}},
    {"ARedirectHoldsForOneConnection", 2,
     {next("connect 0 p:1"), started(), redirected_to("r", 9, 3),
      next("wait 3", "[pool] p:1 asked to reconnect: connecting to r:9 in 3 s\n"), next("connect 0 r:9 redirected"),
      started(), ended(SessionEnd::kClosed), next("wait 2", kDrop), next("connect 0 p:1")}},
    {"ARedirectThatFailsToConnectGoesBackAtOnce", 2,
     {next("connect 0 p:1"), started(), redirected_to("r", 9, 0),
      next("wait 1", "[pool] p:1 asked to reconnect: connecting to r:9 in 1 s\n"), next("connect 0 r:9 redirected"),
      refused(),
      next("connect 0 p:1", "[pool] r:9: connection refused; back to the configured servers\n")}},
    {"ARedirectWhoseHandshakeFailsGoesBackAndCountsNothing", 2,
     {next("connect 0 p:1"), handshake_failed(), next("wait 5"), next("connect 0 p:1"), handshake_failed(),
      next("wait 5"), next("connect 0 p:1"), started(), job(), redirected_to("r", 9, 0),
      next("wait 1", "[pool] p:1 asked to reconnect: connecting to r:9 in 1 s\n"), next("connect 0 r:9 redirected"),
      handshake_failed(true),
      next("connect 0 p:1", "[pool] the handshake with r:9 failed; back to the configured servers\n"),
      handshake_failed(), next("wait 5"), next("connect 0 p:1")}},
    {"ARedirectedSessionThatStallsCountsNothing", 2,
     {next("connect 0 p:1"), started(), job(), redirected_to("r", 9, 0),
      next("wait 1", "[pool] p:1 asked to reconnect: connecting to r:9 in 1 s\n"), next("connect 0 r:9 redirected"),
      started(),
      ended(SessionEnd::kStalled), next("wait 2", kDrop), next("connect 0 p:1"), started(),
      ended(SessionEnd::kStalled), next("wait 2", kDrop), next("connect 0 p:1"), started(),
      ended(SessionEnd::kStalled), next("wait 2", kDrop), next("connect 0 p:1")}},
    {"AReconnectWithoutParametersComesBackToTheSameServer", 2,
     {next("connect 0 p:1"), started(), reconnect_same_server(),
      next("wait 1", "[pool] p:1 asked to reconnect: connecting to p:1 in 1 s\n"),
      next("connect 0 p:1 redirected")}},
    {"ARedirectFromTheSecondaryUsesItsSlotAndIsNotCheckedAgainstThePrimary", 2,
     fail_over_by_handshakes() +
         std::vector<Op>{started(), redirected_to("r", 9, 1),
                         next("wait 1", "[pool] s:2 asked to reconnect: connecting to r:9 in 1 s\n"),
                         next("connect 1 r:9 redirected"), started(), advance(kPrimaryCheckS * 1000), due(false)}},
    {"AWebServerIsNamedOnceAMinute", 1,
     {next("connect 0 p:1"), handshake_failed(false, kHttp), next("wait 5", "[pool] p:1: " + kHttp + "\n"),
      next("connect 0 p:1"), handshake_failed(false, kHttp), next("wait 5"), next("connect 0 p:1"), refused(),
      next("wait 5", "[pool] p:1: connection refused\n" + kAllFailed), next("connect 0 p:1"),
      handshake_failed(false, kHttp), next("wait 5", "[pool] p:1: " + kHttp + "\n"), next("connect 0 p:1"),
      advance(60000), handshake_failed(false, kHttp), next("wait 5", "[pool] p:1: " + kHttp + "\n")}},
    {"SessionsThatEndBeforeTheirFirstJobAreFailedAttempts", 2,
     {next("connect 0 p:1"), started(), ended(SessionEnd::kClosed), next("wait 5", kDrop), next("connect 0 p:1"),
      started(), ended(SessionEnd::kClosed), next("wait 5", kDrop), next("connect 0 p:1"), started(),
      ended(SessionEnd::kReconnect),
      next("wait 5", "[pool] p:1 failed 3 times in a row (a session that ended before its first job); trying s:2\n" +
                         kDrop),
      next("connect 1 s:2"), handshake_failed(), next("wait 5"), next("connect 1 s:2"), started(), job(),
      ended(SessionEnd::kClosed), next("wait 2", kDrop), next("connect 1 s:2"), started(), job(),
      advance(kPrimaryCheckS * 1000), due(true), ended(SessionEnd::kPrimaryBack),
      next("wait 2", "[pool] the primary p:1 answers again; moving back to it\n" + kDrop), next("connect 0 p:1"),
      started(), ended(SessionEnd::kClosed),
      next("wait 5", kDrop + "[pool] p:1 failed again soon after the move back; trying s:2\n"),
      next("connect 1 s:2")}},
    {"KindsOfFailedAttemptsAreNamedTogether", 2,
     {next("connect 0 p:1"), handshake_failed(), next("wait 5"), next("connect 0 p:1"), started(),
      ended(SessionEnd::kStalled), next("wait 2", kDrop), next("connect 0 p:1"), started(),
      ended(SessionEnd::kClosed),
      next("wait 5", kDrop +
                         "[pool] p:1 failed 3 times in a row (a failed handshake, a session that ended before its "
                         "first job, or no reply to a share before it stopped reading or went silent); trying s:2\n"),
      next("connect 1 s:2")}},
    {"RedirectsInARowBackOffAndFromTheThirdOnCount", 2,
     {next("connect 0 p:1"), started(), job(), reconnect_same_server(),
      next("wait 1", "[pool] p:1 asked to reconnect: connecting to p:1 in 1 s\n"), next("connect 0 p:1 redirected"),
      started(), job(), reconnect_same_server(),
      next("wait 2", "[pool] p:1 asked to reconnect: connecting to p:1 in 2 s\n"), next("connect 0 p:1 redirected"),
      started(), job(), redirected_to("r", 9, 3),
      next("wait 4", "[pool] p:1 asked to reconnect: connecting to r:9 in 4 s\n"), next("connect 0 r:9 redirected"),
      started(), job(), redirected_to("r", 9, 30),
      next("wait 30", "[pool] r:9 asked to reconnect: connecting to r:9 in 30 s\n"),
      next("connect 0 r:9 redirected"), started(), job(), reconnect_same_server(),
      next("wait 5", "[pool] p:1 failed 3 times in a row (redirects in a row without an accepted share); trying "
                     "s:2\n" + kDrop),
      next("connect 1 s:2")}},
    {"AnAcceptedShareEndsTheRedirectsInARow", 1,
     {next("connect 0 p:1"), started(), job(), reconnect_same_server(),
      next("wait 1", "[pool] p:1 asked to reconnect: connecting to p:1 in 1 s\n"), next("connect 0 p:1 redirected"),
      started(), job(), reconnect_same_server(),
      next("wait 2", "[pool] p:1 asked to reconnect: connecting to p:1 in 2 s\n"), next("connect 0 p:1 redirected"),
      started(), job(), accepted(), reconnect_same_server(),
      next("wait 1", "[pool] p:1 asked to reconnect: connecting to p:1 in 1 s\n")}},
    {"ARedirectLoopBeforeAnyJobFailsOver", 2,
     {next("connect 0 p:1"), started(), reconnect_same_server(),
      next("wait 1", "[pool] p:1 asked to reconnect: connecting to p:1 in 1 s\n"), next("connect 0 p:1 redirected"),
      started(), reconnect_same_server(),
      next("wait 2", "[pool] p:1 asked to reconnect: connecting to p:1 in 2 s\n"), next("connect 0 p:1 redirected"),
      started(), reconnect_same_server(),
      next("wait 4", "[pool] p:1 asked to reconnect: connecting to p:1 in 4 s\n"), next("connect 0 p:1 redirected"),
      started(), reconnect_same_server(),
      next("wait 5", "[pool] p:1 failed 3 times in a row (a session that ended before its first job, or redirects "
                     "in a row without an accepted share); trying s:2\n" + kDrop),
      next("connect 1 s:2"), refused(), next("connect 0 p:1", "[pool] s:2: connection refused\n"), started(),
      reconnect_same_server(),
      next("wait 5", "[pool] p:1 redirected again without an accepted share; trying s:2\n" + kDrop),
      next("connect 1 s:2")}},
    {"APrimaryThatFailsSoonAfterTheMoveBackIsCheckedLessOften", 2,
     fail_over_by_handshakes() +
         std::vector<Op>{started(), job(), advance(kPrimaryCheckS * 1000), due(true), ended(SessionEnd::kPrimaryBack),
                         next("wait 2", "[pool] the primary p:1 answers again; moving back to it\n" + kDrop),
                         next("connect 0 p:1"), started(), job(), advance(600000), ended(SessionEnd::kClosed),
                         next("wait 2", kDrop), next("connect 0 p:1"), refused(),
                         next("connect 1 s:2", "[pool] p:1: connection refused\n"), started(),
                         advance(kPrimaryCheckS * 1000), due(false), advance(kPrimaryCheckS * 1000), due(true),
                         ended(SessionEnd::kPrimaryBack),
                         next("wait 2", "[pool] the primary p:1 answers again; moving back to it\n" + kDrop),
                         next("connect 0 p:1"), started(), job(), advance(ConnectionPolicy::kHealthyMs),
                         ended(SessionEnd::kClosed), next("wait 2", kDrop), next("connect 0 p:1"), refused(),
                         next("connect 1 s:2", "[pool] p:1: connection refused\n"), started(),
                         advance(kPrimaryCheckS * 1000), due(true)}},
    {"ASilentPlainServerIsAskedAboutTlsOnceAMinute", 2,
     {next("connect 0 p:1"), handshake_failed(true), next("probe 0 p:1"), probed(true),
      next("wait 5", "[pool] p:1: this server speaks TLS: add --tls (or write the server as stratum+ssl://p:1)\n"),
      next("connect 0 p:1"), handshake_failed(true), next("wait 5"), next("connect 0 p:1"), advance(60000),
      handshake_failed(true), next("probe 0 p:1"), probed(false), next("wait 5", kPrimaryHandshakes),
      next("connect 1 s:2"), handshake_failed(true), next("probe 1 s:2"), probed(false), next("wait 5")}},
};

class ConnectionPolicyTest : public ::testing::TestWithParam<Case> {
 protected:
  // Plays ops[0, count) on a fresh policy, checking every answer.
  void play(ConnectionPolicy& policy, const std::vector<Op>& ops, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const Op& o = ops[i];
      SCOPED_TRACE("op " + std::to_string(i));
      switch (o.kind) {
        case Op::kNext: {
          const PolicyStep step = policy.next();
          EXPECT_EQ(text(step), o.want);
          EXPECT_EQ(step.message, o.message);
          break;
        }
        case Op::kConnectFailed:
          policy.connect_failed(o.want);
          break;
        case Op::kHandshakeFailed:
          policy.handshake_failed(o.flag, o.want);
          break;
        case Op::kProbed:
          policy.tls_probed(o.flag);
          break;
        case Op::kStarted:
          policy.session_started();
          break;
        case Op::kJob:
          policy.job_received();
          break;
        case Op::kAccepted:
          policy.share_accepted();
          break;
        case Op::kEnded:
          policy.session_ended(o.end, o.flag, o.request);
          break;
        case Op::kDue:
          EXPECT_EQ(policy.primary_check_due(), o.flag);
          break;
        case Op::kAdvance:
          now_ms_ += o.ms;
          break;
      }
    }
  }

  ConnectionPolicy make() {
    return ConnectionPolicy(kServers, GetParam().servers, kPrimaryCheckS, stop_, [this] { return now_ms_; });
  }

  int64_t now_ms_ = 1000;
  std::atomic<int32_t> stop_{0};
};

TEST_P(ConnectionPolicyTest, AnswersEachEventAsTheRulesSay) {
  ConnectionPolicy policy = make();
  play(policy, GetParam().ops, GetParam().ops.size());
}

// A stop request before any step: the step is kStop, nothing more is said,
// and it stays so whatever is reported afterwards.
TEST_P(ConnectionPolicyTest, StopBeforeAnyStepEndsItSilently) {
  const std::vector<Op>& ops = GetParam().ops;
  for (size_t at = 0; at < ops.size(); ++at) {
    if (ops[at].kind != Op::kNext) continue;
    SCOPED_TRACE("stop before op " + std::to_string(at));
    now_ms_ = 1000;
    stop_.store(0);
    ConnectionPolicy policy = make();
    play(policy, ops, at);
    stop_.store(1);
    // The event that came with the stop (a connect abandoned, a handshake
    // cut short) changes nothing.
    policy.connect_failed("stopped");
    const PolicyStep step = policy.next();
    EXPECT_EQ(text(step), "stop");
    EXPECT_EQ(step.message, "");
    EXPECT_EQ(text(policy.next()), "stop");
  }
}

INSTANTIATE_TEST_SUITE_P(Sequences, ConnectionPolicyTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(ConnectionPolicy, ARedirectKeepsTheTlsSettingOfTheServerItCameFrom) {
  std::atomic<int32_t> stop{0};
  const Endpoint tls_servers[1] = {server("p", 1, 1)};
  ConnectionPolicy policy(tls_servers, 1, kPrimaryCheckS, stop, [] { return int64_t{0}; });
  EXPECT_EQ(text(policy.next()), "connect 0 p:1 tls");
  policy.session_started();
  policy.session_ended(SessionEnd::kReconnect, false, ReconnectRequest{false, "r", 9, 0});
  const PolicyStep step = policy.next();
  EXPECT_EQ(text(step), "wait 1");
  EXPECT_EQ(step.message, "[pool] p:1 asked to reconnect: connecting to r:9 (TLS) in 1 s\n");
  EXPECT_EQ(text(policy.next()), "connect 0 r:9 tls redirected");
}

// Every move is handed to the trace as "old => new (why)", each starting
// where the last ended.
TEST(ConnectionPolicy, TheTraceNamesEveryMoveWithItsReason) {
  std::atomic<int32_t> stop{0};
  std::vector<std::string> moves;
  ConnectionPolicy policy(kServers, 2, kPrimaryCheckS, stop, [] { return int64_t{0}; },
                          [&moves](const PolicyTransition& t) { moves.push_back(describe(t)); });
  policy.next();
  policy.session_started();
  policy.session_ended(SessionEnd::kClosed, false);
  policy.next();
  policy.next();
  stop.store(1);
  policy.next();
  EXPECT_EQ(moves, (std::vector<std::string>{
                       "ready => connecting (the primary p:1)",
                       "connecting => awaiting-work (the handshake with p:1 succeeded)",
                       "awaiting-work => waiting (the session ended before its first job)",
                       "waiting => ready (the wait is over)",
                       "ready => connecting (the primary p:1)",
                       "connecting => stopped (stop requested)",
                   }));
}

TEST(ConnectionPolicy, TheTableRefusesMovesThatSkipAStep) {
  using S = PolicyState;
  const struct {
    S from, to;
    bool allowed;
  } cases[] = {
      {S::kReady, S::kConnecting, true},      {S::kConnecting, S::kAwaitingWork, true},
      {S::kAwaitingWork, S::kMining, true},   {S::kMining, S::kWaiting, true},
      {S::kProbing, S::kStopped, true},       {S::kMining, S::kConnecting, false},
      {S::kMining, S::kAwaitingWork, false},  {S::kWaiting, S::kConnecting, false},
      {S::kReady, S::kMining, false},         {S::kProbeDue, S::kWaiting, false},
      {S::kStopped, S::kReady, false},        {S::kStopped, S::kStopped, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(policy_transition_allowed(c.from, c.to), c.allowed)
        << policy_state_name(c.from) << " => " << policy_state_name(c.to);
}

}  // namespace
}  // namespace stratum
