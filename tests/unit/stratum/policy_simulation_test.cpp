// The connection policy against every pool behaviour a miner meets, on a
// simulated clock: each ordered pair of behaviours (primary, secondary) over
// TCP and TLS, and runs whose behaviours change at seeded random times. For
// each run: when a configured server is healthy the miner mines on a healthy
// server within 60 s and for at least 90 % of the next 30 minutes; at most
// 30 connection attempts in any minute; every transition an allowed one,
// each change of server named in the log with its reason; STOP ends it.
//
// The simulated miner runs with --pool-timeout 10 and --handshake-timeout
// 10: with the defaults (180 s, 30 s) three failed attempts on a server that
// goes silent take minutes, not seconds, by design.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "stratum/connection_policy.h"
#include "tests/unit/stratum/policy_sim.h"
#include "tests/unit/stratum/test_endpoints.h"

namespace stratum {
namespace {

using sim::ConnectOutcome;
using sim::HandshakeOutcome;
using sim::SessionScript;

enum class Behaviour {
  kRefuses,
  kNeverAnswersConnect,
  kSaysNothing,  // accepts TCP, never says a word (a TLS-sized silence)
  kFailsHandshake,
  kHandshakesThenCloses,
  kHandshakesThenSilent,
  kOnlyDifficulty,
  kStopsReading,
  kHealthy,
  kHealthyClosesEvery5Min,
  kRedirectsToItself,
  kRedirectsElsewhereThenCloses,
  kRedirectsToDeadServer,
  kRedirectsBetweenTwoPools,
  kFlaps,  // healthy and refusing by turns, 10 minutes each
  // Only redirect targets behave so:
  kRedirectsBack,
};
constexpr int kConfigurable = static_cast<int>(Behaviour::kFlaps) + 1;

const char* name(Behaviour b) {
  static const char* const names[] = {"Refuses",
                                      "NeverAnswersConnect",
                                      "SaysNothing",
                                      "FailsHandshake",
                                      "HandshakesThenCloses",
                                      "HandshakesThenSilent",
                                      "OnlyDifficulty",
                                      "StopsReading",
                                      "Healthy",
                                      "HealthyClosesEvery5Min",
                                      "RedirectsToItself",
                                      "RedirectsElsewhereThenCloses",
                                      "RedirectsToDeadServer",
                                      "RedirectsBetweenTwoPools",
                                      "Flaps",
                                      "RedirectsBack"};
  return names[static_cast<int>(b)];
}

constexpr int64_t kFlapMs = 10 * 60 * 1000;

// Servers whose behaviour is a schedule: from each time on, one behaviour.
// The configured ones are "p" and "s"; redirects lead to "closer" (takes the
// handshake, then closes), "dead" (refuses) and "twin-<host>" (redirects
// back to <host>).
class ScheduledServers : public sim::FakeServers {
 public:
  void set(const std::string& host, int64_t from_ms, Behaviour b) { schedule_[host].push_back({from_ms, b}); }

  // The behaviour in force, with flaps resolved, and the period it belongs to.
  Behaviour at(const Endpoint& ep, int64_t now_ms, int64_t* period = nullptr) const {
    const std::string host = ep.host;
    Behaviour b = Behaviour::kRefuses;
    int64_t since = 0;
    if (host == "closer") {
      b = Behaviour::kHandshakesThenCloses;
    } else if (host.rfind("twin-", 0) == 0) {
      b = Behaviour::kRedirectsBack;
    } else if (auto it = schedule_.find(host); it != schedule_.end()) {
      for (const auto& [from, behaviour] : it->second)
        if (from <= now_ms) b = behaviour, since = from;
    }
    int64_t phase = 0;
    if (b == Behaviour::kFlaps) {
      phase = (now_ms - since) / kFlapMs;
      b = phase % 2 == 0 ? Behaviour::kHealthy : Behaviour::kRefuses;
    }
    if (period) *period = since * 1000 + phase;
    return b;
  }

  ConnectOutcome connect(const Endpoint& ep, int64_t now_ms) override {
    switch (at(ep, now_ms)) {
      case Behaviour::kRefuses:
        return ConnectOutcome::kRefused;
      case Behaviour::kNeverAnswersConnect:
        return ConnectOutcome::kNoAnswer;
      case Behaviour::kSaysNothing:
        return ConnectOutcome::kTlsSilent;
      default:
        return ConnectOutcome::kConnected;
    }
  }

  HandshakeOutcome handshake(const Endpoint& ep, int64_t now_ms) override {
    return at(ep, now_ms) == Behaviour::kFailsHandshake ? HandshakeOutcome::kRefused : HandshakeOutcome::kOk;
  }

  SessionScript session(const Endpoint& ep, int64_t now_ms) override {
    SessionScript s;
    auto redirect_to = [&s](const char* host, int port) {
      s.redirect_s = 1;
      s.redirect.same_server = false;
      s.redirect.host = host;
      s.redirect.port = port;
    };
    switch (at(ep, now_ms)) {
      case Behaviour::kHandshakesThenCloses:
        s.close_s = 1;
        break;
      case Behaviour::kHandshakesThenSilent:
        break;
      case Behaviour::kOnlyDifficulty:
        s.lines = true;  // lines, but never a job
        break;
      case Behaviour::kStopsReading:
        s.job_s = 1;
        s.share_every_s = 5;
        s.stalls = true;
        s.lines = true;
        break;
      case Behaviour::kHealthyClosesEvery5Min:
        s.close_s = 300;
        [[fallthrough]];
      case Behaviour::kHealthy:
        s.job_s = 1;
        s.share_every_s = 5;
        s.accepts = true;
        s.lines = true;
        break;
      case Behaviour::kRedirectsToItself:
        s.redirect_s = 1;
        break;
      case Behaviour::kRedirectsElsewhereThenCloses:
        redirect_to("closer", 9);
        break;
      case Behaviour::kRedirectsToDeadServer:
        redirect_to("dead", 9);
        break;
      case Behaviour::kRedirectsBetweenTwoPools:
        twin_ = std::string("twin-") + ep.host;
        redirect_to(twin_.c_str(), 9);
        break;
      case Behaviour::kRedirectsBack:
        redirect_to(ep.host + 5, std::string(ep.host + 5) == "p" ? 1 : 2);
        break;
      default:
        break;
    }
    return s;
  }

  bool unchanged(const Endpoint& ep, int64_t since_ms, int64_t now_ms) override {
    int64_t then = 0;
    int64_t now = 0;
    const Behaviour a = at(ep, since_ms, &then);
    const Behaviour b = at(ep, now_ms, &now);
    return a == b && then == now;
  }

  bool speaks_tls(const Endpoint&, int64_t) override { return false; }

  bool healthy(const Endpoint& ep, int64_t now_ms) override {
    const Behaviour b = at(ep, now_ms);
    return b == Behaviour::kHealthy || b == Behaviour::kHealthyClosesEvery5Min;
  }

 private:
  std::map<std::string, std::vector<std::pair<int64_t, Behaviour>>> schedule_;
  std::string twin_;
};

struct SimRun {
  std::string name;
  std::vector<std::pair<int64_t, Behaviour>> primary;
  std::vector<std::pair<int64_t, Behaviour>> secondary;
  bool tls = false;
  int64_t duration_ms = 40 * 60 * 1000;
  int64_t stop_at_ms = -1;
};

// Plays one run and checks everything the policy promises; the policy's
// state when the stop came.
PolicyState check(const SimRun& run) {
  SCOPED_TRACE(run.name);
  ScheduledServers servers;
  for (const auto& [from, b] : run.primary) servers.set("p", from, b);
  for (const auto& [from, b] : run.secondary) servers.set("s", from, b);
  const int tls = run.tls ? 1 : 0;
  const Endpoint endpoints[2] = {test::server("p", 1, tls), test::server("s", 2, tls)};
  sim::SimSettings settings;
  settings.duration_ms = run.duration_ms;
  settings.stop_at_ms = run.stop_at_ms;
  sim::SimMiner miner(servers, endpoints, 2, settings);
  EXPECT_TRUE(miner.run()) << "the miner did not stop within a second of STOP";

  // Every transition an allowed one, each starting where the last ended.
  PolicyState at = PolicyState::kReady;
  for (const PolicyTransition& t : miner.transitions) {
    EXPECT_TRUE(policy_transition_allowed(t.from, t.to)) << describe(t);
    EXPECT_EQ(t.from, at) << describe(t);
    at = t.to;
  }
  EXPECT_EQ(at, PolicyState::kStopped);

  EXPECT_LE(miner.max_attempts_per_minute(), 30);

  // Each change of server is said with its reason: a line that names one of
  // the two, or the end of the session before it (after which the primary
  // comes first again).
  for (size_t i = 1; i < miner.sessions.size(); ++i) {
    const auto& before = miner.sessions[i - 1];
    const auto& now = miner.sessions[i];
    if (before.label == now.label) continue;
    bool said = false;
    for (size_t line = before.log_at; line < now.log_at && !said; ++line) {
      const std::string& text = miner.log[line];
      said = (text.rfind("[pool] ", 0) == 0 &&
              (text.find(before.label) != std::string::npos || text.find(now.label) != std::string::npos)) ||
             text == "disconnected; reconnecting...";
    }
    EXPECT_TRUE(said) << "from " << before.label << " to " << now.label << " at " << now.start_ms << " ms";
  }

  // While a configured server is healthy: mining within 60 s, and for 90 %
  // of the next 30 minutes (or of the stretch, when it is shorter).
  const int64_t seconds = std::min(run.duration_ms, run.stop_at_ms >= 0 ? run.stop_at_ms : run.duration_ms) / 1000;
  std::vector<uint8_t> any(static_cast<size_t>(seconds), 0);
  for (int64_t t = 0; t < seconds; ++t)
    any[t] = servers.healthy(endpoints[0], t * 1000) || servers.healthy(endpoints[1], t * 1000);
  for (int64_t a = 0; a < seconds;) {
    if (!any[a]) {
      ++a;
      continue;
    }
    int64_t b = a;
    while (b < seconds && any[b]) ++b;
    if (b - a >= 60) {
      int64_t first = -1;
      for (int64_t t = a; t < b && first < 0; ++t)
        if (miner.mining[t]) first = t;
      EXPECT_TRUE(first >= 0 && first - a <= 60)
          << "healthy from " << a << " s: first mining at " << first << " s";
      // A stretch shorter than 30 minutes is held to the same share of its
      // time once the first 60 s have passed.
      const int64_t end = std::min(b, a + 1800);
      const int64_t from = end - a >= 1800 ? a : a + 60;
      if (end - a >= 600) {
        int64_t mined = 0;
        for (int64_t t = from; t < end; ++t) mined += miner.mining[t];
        EXPECT_GE(mined * 10, (end - from) * 9)
            << "healthy from " << a << " s to " << end << " s, mined " << mined << " s of " << end - from;
      }
    }
    a = b;
  }
  if (::testing::Test::HasFailure()) {
    std::string trace;
    for (size_t i = 0; i < miner.log.size(); ++i)
      trace += std::to_string(miner.log_ms[i] / 1000) + " s: " + miner.log[i] + "\n";
    ADD_FAILURE() << "the miner's log:\n" << trace;
  }
  return miner.state_at_stop;
}

TEST(PolicySimulation, EveryOrderedPairOfBehavioursOverTcpAndTls) {
  for (int tls = 0; tls < 2; ++tls)
    for (int p = 0; p < kConfigurable; ++p)
      for (int s = 0; s < kConfigurable; ++s) {
        SimRun run;
        run.name = std::string(name(static_cast<Behaviour>(p))) + "/" + name(static_cast<Behaviour>(s)) +
                   (tls ? " (TLS)" : "");
        run.primary = {{0, static_cast<Behaviour>(p)}};
        run.secondary = {{0, static_cast<Behaviour>(s)}};
        run.tls = tls != 0;
        check(run);
        if (::testing::Test::HasFailure()) return;
      }
}

// Behaviours that change at seeded random times, every 1 to 20 minutes, on
// both servers, and a STOP at a random time in any state.
TEST(PolicySimulation, BehavioursChangingAtRandomTimes) {
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    std::mt19937 random(seed);
    SimRun run;
    run.name = "seed " + std::to_string(seed);
    run.duration_ms = 3 * 3600 * 1000;
    for (auto* schedule : {&run.primary, &run.secondary}) {
      for (int64_t t = 0; t < run.duration_ms;) {
        schedule->push_back({t, static_cast<Behaviour>(random() % kConfigurable)});
        t += (60 + static_cast<int64_t>(random() % 1140)) * 1000;
      }
    }
    run.tls = random() % 2 == 0;
    run.stop_at_ms = 60000 + static_cast<int64_t>(random() % (run.duration_ms - 60000));
    check(run);
    if (::testing::Test::HasFailure()) return;
  }
}

// STOP at every second of the first minutes of a few runs: it comes in
// every state the policy spends time in, and each time ends the run at once.
// (ready and probe-due last no time at all: the next step follows at once;
// a stop before each step is in the table test.)
TEST(PolicySimulation, StopEndsItInEveryState) {
  const std::pair<Behaviour, Behaviour> pairs[] = {{Behaviour::kSaysNothing, Behaviour::kHealthy},
                                                   {Behaviour::kRefuses, Behaviour::kFailsHandshake},
                                                   {Behaviour::kRedirectsToDeadServer, Behaviour::kHealthy}};
  std::set<PolicyState> seen;
  for (const auto& [p, s] : pairs)
    for (int64_t stop_s = 0; stop_s < 120; ++stop_s) {
      SimRun run;
      run.name = std::string(name(p)) + "/" + name(s) + " stopped at " + std::to_string(stop_s) + " s";
      run.primary = {{0, p}};
      run.secondary = {{0, s}};
      run.duration_ms = 10 * 60 * 1000;
      run.stop_at_ms = stop_s * 1000;
      seen.insert(check(run));
      if (::testing::Test::HasFailure()) return;
    }
  for (int state = 0; state < kPolicyStateCount; ++state) {
    const PolicyState st = static_cast<PolicyState>(state);
    if (st == PolicyState::kStopped || st == PolicyState::kProbeDue || st == PolicyState::kReady) continue;
    EXPECT_TRUE(seen.count(st)) << "no stop in " << policy_state_name(st);
  }
}

}  // namespace
}  // namespace stratum
