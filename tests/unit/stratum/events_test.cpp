// The dashboard's record of the run: the event list's bound and order, the
// refusal reasons' bound, the failure reasons of a failed connect, and
// which session starts count as failovers and fail-backs.
#include "stratum/events.h"

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace stratum {
namespace {

// Tests the status record of a mining run on plain objects, with no network behind them. The
// bounded event list and the refusal tally are checked alone first, then inside FleetStatus, which
// holds both beside its atomic per-server counters. The later tests feed FleetStatus steps,
// session ends and transitions, and read back counters, event texts and state. Order matters
// there, because a session start is judged against what came before it.
TEST(EventLog, KeepsTheLastTwentyOldestFirst) {
  EventLog log;
  EXPECT_TRUE(log.recent().empty());
  for (int i = 0; i < 25; ++i) log.add("threads", std::to_string(i));
  const auto events = log.recent();
  ASSERT_EQ(events.size(), EventLog::kKept);
  // The 25 adds carry the texts "0" to "24"; with room for 20, "0" to "4" have been dropped and
  // "5" is the oldest left.
  EXPECT_EQ(events.front().text, "5");
  EXPECT_EQ(events.back().text, "24");
  EXPECT_EQ(events.back().kind, "threads");
  // A present-day wall-clock time passes this bound, while a zero or a count of seconds since
  // start-up would not.
  EXPECT_GT(events.back().unix_seconds, 1600000000);
}

TEST(RefusalTally, CountsEachReasonAndPutsTheRestUnderOther) {
  RefusalTally tally;
  tally.add("low difficulty");
  tally.add("low difficulty");
  // Starts at 1 because "low difficulty" already holds one of the kReasons places, so the tally is
  // exactly full when the loop ends.
  for (size_t i = 1; i < RefusalTally::kReasons; ++i) tally.add("reason " + std::to_string(i));
  tally.add("one too many");
  tally.add("another");
  tally.add("low difficulty");
  const auto counts = tally.counts();
  // The two reasons that came too late share one extra entry, hence the + 1. A reason that already
  // has its place is still counted there when the tally is full, which is how "low difficulty"
  // reaches 3.
  ASSERT_EQ(counts.size(), RefusalTally::kReasons + 1);
  EXPECT_EQ(counts.front(), (std::pair<std::string, uint64_t>{"low difficulty", 3}));
  EXPECT_EQ(counts.back(), (std::pair<std::string, uint64_t>{"other", 2}));
}

// The tls flag alone does not decide the reason: a refused TCP connect stays kRefused with it set,
// while a certificate failure or a missing TLS answer becomes kTls. An unreachable network is
// counted with the refusals.
TEST(FailureReasons, OfAFailedConnect) {
  const struct {
    const char* why;
    bool tls;
    FailureReason reason;
  } cases[] = {
      {"connection refused", false, FailureReason::kRefused},
      {"connection refused", true, FailureReason::kRefused},
      {"no answer within 10 s", false, FailureReason::kTimeout},
      {"cannot resolve the name (Name or service not known)", false, FailureReason::kLookup},
      {"certificate verify failed", true, FailureReason::kTls},
      {"no TLS answer within 10 s", true, FailureReason::kTls},
      {"network is unreachable", false, FailureReason::kRefused},
  };
  for (const auto& c : cases) EXPECT_EQ(connect_failure_reason(c.why, c.tls), c.reason) << c.why;
  EXPECT_STREQ(failure_reason_name(FailureReason::kClosedBeforeWork), "closed_before_work");
  EXPECT_STREQ(failure_reason_name(FailureReason::kRedirect), "redirect");
}

TEST(FleetStatus, FailoversAndFailbacksFollowTheSessionsServer) {
  FleetStatus f;
  const struct {
    int slot;
    bool redirected;
    // Running totals after the step, not what the step adds. One FleetStatus goes through all the
    // rows, so they cannot be reordered.
    uint64_t failovers, failbacks;
  } steps[] = {
      {0, false, 0, 0},  // the first session, on the primary: neither
      {0, false, 0, 0},  // a reconnect to the same server
      {1, false, 1, 0},  // the primary failed: over to the secondary
      {1, true, 1, 0},   // a client.reconnect's server moves nothing
      {1, false, 1, 0},
      {0, false, 1, 1},  // the primary answers again
      {1, false, 2, 1},
  };
  for (const auto& s : steps) {
    f.session_on(s.slot, s.redirected);
    EXPECT_EQ(f.failovers.load(), s.failovers);
    EXPECT_EQ(f.failbacks.load(), s.failbacks);
  }
  const auto events = f.events.recent();
  // Seven session starts change the configured server three times (0 to 1, 1 to 0, 0 to 1), and
  // only those changes leave an event; repeats and the redirected session leave none.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, "failover");
  EXPECT_EQ(events[1].kind, "failback");
}

TEST(FleetStatus, AcceptedDifficultyAndRefusals) {
  FleetStatus f;
  f.share_accepted(0, 0.5);
  f.share_accepted(1, 0.25);
  f.share_accepted(-1, 1.0);  // a reply on no known slot still counts its difficulty
  // 0.5 + 0.25 + 1.0, the last from slot -1. The per-server figure checked further down stays at
  // 0.25 for slot 1, so the total may exceed the sum over the servers.
  EXPECT_DOUBLE_EQ(f.accepted_difficulty.load(), 1.75);
  EXPECT_GT(f.servers[0].last_accepted_unix.load(), 0);
  EXPECT_GT(f.servers[1].last_accepted_unix.load(), 0);

  f.share_refused(1, "stale", "j7", "job not found");
  f.share_refused(1, "rejected", "j8", "");
  f.share_refused(-1, "duplicate", "j9", "duplicate share");
  const auto events = f.events.recent();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].text, "stale: job j7: job not found");
  EXPECT_EQ(events[1].text, "rejected: job j8: rejected") << "no reason given: the verdict";
  // The refusal without a reason and the one on slot -1 are tallied too, although slot -1 has no
  // server counters to update.
  EXPECT_EQ(f.refusals.counts().size(), 3u);
  // The verdict word picks the counter, so the two refusals on slot 1 land in different ones.
  EXPECT_EQ(f.servers[1].stale.load(), 1u);
  EXPECT_EQ(f.servers[1].rejected.load(), 1u);
  EXPECT_EQ(f.servers[1].accepted.load(), 1u);
  EXPECT_DOUBLE_EQ(f.servers[1].accepted_difficulty.load(), 0.25);

  f.failed(1, FailureReason::kSilent);
  f.failed(2, FailureReason::kSilent);  // no such slot: ignored
  EXPECT_EQ(f.servers[1].failures[static_cast<size_t>(FailureReason::kSilent)].load(), 1u);
}

}  // namespace
}  // namespace stratum

namespace stratum {
namespace {

// Builds a step by hand, without a policy. The endpoint is the same for every slot, so the slot
// and the redirected flag are what tells servers apart in these tests.
PolicyStep step_on(int slot, bool redirected = false, PolicyStep::Action action = PolicyStep::kConnect) {
  PolicyStep s;
  s.action = action;
  s.slot = slot;
  s.redirected = redirected;
  std::snprintf(s.endpoint.host, sizeof s.endpoint.host, "%s", "p.example");
  s.endpoint.port = 3333;
  return s;
}

// The slot indexes the array directly, so it must be a real one; the -1 that share_accepted takes
// would read out of bounds here.
uint64_t failures(const FleetStatus& f, int slot, FailureReason r) {
  return f.servers[slot].failures[static_cast<size_t>(r)].load();
}

TEST(FleetHooks, SessionEndsAndTheFailuresTheyCount) {
  const struct {
    SessionEnd end;
    bool had_work;
    bool redirected;
    // Empty when the end is not held against the server. A close counts only if no work had come,
    // and on a redirected session the reason becomes kRedirect, though the text still says what
    // happened.
    std::optional<FailureReason> counted;
    const char* text;
  } cases[] = {
      {SessionEnd::kClosed, true, false, std::nullopt, "p:1: the pool closed the connection"},
      {SessionEnd::kClosed, false, false, FailureReason::kClosedBeforeWork,
       "p:1: the pool closed the connection before sending work"},
      {SessionEnd::kStalled, true, false, FailureReason::kStalled, "p:1: the pool stopped reading"},
      {SessionEnd::kSilent, true, false, FailureReason::kSilent, "p:1: the pool went silent"},
      {SessionEnd::kSilent, true, true, FailureReason::kRedirect, "p:1: the pool went silent"},
      {SessionEnd::kRestart, false, false, std::nullopt, "p:1: RESTART"},
      {SessionEnd::kPrimaryBack, true, false, std::nullopt, "p:1: the primary answers again"},
      {SessionEnd::kReconnect, true, false, std::nullopt, "p:1: the pool asked to reconnect"},
      {SessionEnd::kStopped, true, false, std::nullopt, "p:1: stop requested"},
  };
  for (const auto& c : cases) {
    FleetStatus f;
    f.session_ended(step_on(1, c.redirected), "p:1", c.end, c.had_work);
    // Summing over all the reasons shows that nothing else was counted; looking at the expected
    // counter alone would miss a second one.
    uint64_t total = 0;
    for (size_t r = 0; r < kFailureReasons; ++r) total += f.servers[1].failures[r].load();
    EXPECT_EQ(total, c.counted ? 1u : 0u) << c.text;
    if (c.counted) {
      EXPECT_EQ(failures(f, 1, *c.counted), 1u) << c.text;
    }
    ASSERT_EQ(f.events.recent().size(), 1u);
    EXPECT_EQ(f.events.recent()[0].kind, "disconnected");
    EXPECT_EQ(f.events.recent()[0].text, c.text);
  }
}

TEST(FleetHooks, AttemptsFailuresAndFailingOver) {
  FleetStatus f;
  EXPECT_EQ(f.state(), PolicyState::kReady);
  f.attempt_started(step_on(0));
  EXPECT_FALSE(f.failing_over());
  f.connect_failed(step_on(0), "connection refused", false);
  f.attempt_started(step_on(1));
  EXPECT_TRUE(f.failing_over()) << "an attempt on the secondary";
  f.handshake_failed(step_on(1), false);
  f.handshake_failed(step_on(1), true);  // stopping: not the server's fault
  // The last argument says the miner is stopping, as in the handshake call above, so this timeout
  // must leave kTimeout at 0.
  f.connect_failed(step_on(1), "no answer within 10 s", true);
  f.attempt_started(step_on(0, true));
  EXPECT_FALSE(f.failing_over()) << "a redirect is no failover";
  f.connect_failed(step_on(0, true), "connection refused", false);
  f.session_started(step_on(1), "p:1");

  EXPECT_EQ(f.servers[0].attempts.load(), 1u) << "the redirect's attempt is not the primary's";
  EXPECT_EQ(f.servers[1].attempts.load(), 1u);
  EXPECT_EQ(failures(f, 0, FailureReason::kRefused), 1u);
  EXPECT_EQ(failures(f, 0, FailureReason::kRedirect), 1u);
  EXPECT_EQ(failures(f, 1, FailureReason::kHandshake), 1u);
  EXPECT_EQ(failures(f, 1, FailureReason::kTimeout), 0u);
  // The first session of this run is already on slot 1 and counts as a failover; no earlier
  // session on the primary is needed.
  EXPECT_EQ(f.failovers.load(), 1u);
  std::vector<std::string> kinds;
  for (const Event& e : f.events.recent()) kinds.push_back(e.kind);
  // The refused connect and the failed handshake add no event. The redirected attempt adds one,
  // and the single session start adds two, the failover before the connection.
  EXPECT_EQ(kinds, (std::vector<std::string>{"redirect", "failover", "connected"}));
}

// The state is the policy's own, as its trace reports every move.
TEST(FleetHooks, StateFollowsThePolicysTrace) {
  FleetStatus f;
  const std::atomic<int32_t> stop{0};
  Endpoint ep{};
  std::snprintf(ep.host, sizeof ep.host, "%s", "127.0.0.1");
  ep.port = 1;
  int64_t now = 0;
  std::vector<PolicyState> seen;
  // The callbacks hold references to the status, the clock and the list, so those are declared
  // before the policy and outlive it. The clock stays at 0 throughout.
  ConnectionPolicy policy(&ep, 1, 300, stop, [&now] { return now; }, [&](const PolicyTransition& t) {
    f.policy_moved(t);
    // Read after policy_moved, so the list holds the state as it stands once each move has been
    // applied.
    seen.push_back(f.state());
  });
  EXPECT_EQ(policy.next().action, PolicyStep::kConnect);
  EXPECT_EQ(f.state(), policy.state());
  policy.session_started();
  EXPECT_EQ(f.state(), PolicyState::kAwaitingWork);
  policy.job_received();
  EXPECT_EQ(f.state(), PolicyState::kMining);
  EXPECT_STREQ(policy_state_name(f.state()), "mining");
  policy.session_ended(SessionEnd::kClosed, false);
  EXPECT_EQ(f.state(), policy.state());
  EXPECT_GE(seen.size(), 3u);
}

}  // namespace
}  // namespace stratum
