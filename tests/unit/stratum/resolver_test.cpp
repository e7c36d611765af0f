// Name lookups the caller can leave behind: a stop or the deadline ends the
// wait for a resolver that does not answer, a second lookup of the same name
// shares the one still running, and answers and errors come through.
//
// The resolvers here are fakes: one that answers at once from a table, and
// one that blocks until the test opens its gate (or 20 s pass, so no thread
// outlives a broken test for long).
#include "stratum/resolver.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net.h"

namespace stratum {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

long elapsed_ms(Clock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

std::vector<platform::NetAddress> loopback(int port) { return platform::resolve("127.0.0.1", port); }

// The blocking resolver's gate, and what it was asked.
struct Gate {
  std::mutex lock;
  std::condition_variable changed;
  bool open = false;
  int calls = 0;
  int inside = 0;
};
Gate g_gate;

std::vector<platform::NetAddress> hanging_resolver(const char*, int port, std::string*) {
  std::unique_lock<std::mutex> held(g_gate.lock);
  ++g_gate.calls;
  ++g_gate.inside;
  g_gate.changed.notify_all();
  g_gate.changed.wait_for(held, 20s, [] { return g_gate.open; });
  --g_gate.inside;
  g_gate.changed.notify_all();
  return loopback(port);
}

class TransportLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard<std::mutex> guard(g_gate.lock);
    g_gate.open = false;
    g_gate.calls = 0;
  }

  // Lets every abandoned lookup finish before the next test.
  void TearDown() override {
    std::unique_lock<std::mutex> held(g_gate.lock);
    g_gate.open = true;
    g_gate.changed.notify_all();
    g_gate.changed.wait_for(held, 5s, [] { return g_gate.inside == 0; });
  }

  static int calls() {
    std::lock_guard<std::mutex> guard(g_gate.lock);
    return g_gate.calls;
  }

  static void open_gate() {
    std::lock_guard<std::mutex> guard(g_gate.lock);
    g_gate.open = true;
    g_gate.changed.notify_all();
  }

  // Waits (at most 5 s) until the blocking resolver has been called `n` times.
  static bool called(int n) {
    std::unique_lock<std::mutex> held(g_gate.lock);
    return g_gate.changed.wait_for(held, 5s, [n] { return g_gate.calls >= n; });
  }

  std::atomic<int32_t> stop_{0};
  std::vector<platform::NetAddress> addresses_;
  std::string error_;
};

TEST_F(TransportLookupTest, StopLeavesAHangingLookupWithinAStep) {
  std::thread stopper([this] {
    std::this_thread::sleep_for(200ms);
    stop_.store(1);
  });
  const Clock::time_point start = Clock::now();
  const LookupEnd end = resolve_within("stop.vorn.test", 3333, stop_, 30000, &addresses_, &error_, hanging_resolver);
  const long waited = elapsed_ms(start);
  stopper.join();
  EXPECT_EQ(end, LookupEnd::kStopped);
  EXPECT_TRUE(addresses_.empty());
  EXPECT_LT(waited, 1000) << "a stop is seen within a " << kLookupStepMs << " ms step";
}

TEST_F(TransportLookupTest, StopAlreadySetStartsNoLookup) {
  stop_.store(1);
  EXPECT_EQ(resolve_within("early.vorn.test", 3333, stop_, 30000, &addresses_, &error_, hanging_resolver),
            LookupEnd::kStopped);
  EXPECT_EQ(calls(), 0);
}

TEST_F(TransportLookupTest, HangingLookupGivesUpAtItsDeadlineWithAReason) {
  const Clock::time_point start = Clock::now();
  const LookupEnd end = resolve_within("slow.vorn.test", 3333, stop_, 1000, &addresses_, &error_, hanging_resolver);
  const long waited = elapsed_ms(start);
  EXPECT_EQ(end, LookupEnd::kTimedOut);
  EXPECT_EQ(error_, "no answer within 1 s");
  EXPECT_GE(waited, 950);
  EXPECT_LT(waited, 3000);
}

TEST_F(TransportLookupTest, ASecondLookupOfTheSameNameWaitsForTheOneStillRunning) {
  EXPECT_EQ(resolve_within("shared.vorn.test", 3333, stop_, 200, &addresses_, &error_, hanging_resolver),
            LookupEnd::kTimedOut);
  ASSERT_TRUE(called(1));
  LookupEnd second = LookupEnd::kFailed;
  std::vector<platform::NetAddress> got;
  std::thread waiter([&] {
    second = resolve_within("shared.vorn.test", 3333, stop_, 10000, &got, nullptr, hanging_resolver);
  });
  std::this_thread::sleep_for(300ms);  // the second caller is waiting now
  open_gate();
  waiter.join();
  EXPECT_EQ(second, LookupEnd::kResolved);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(platform::numeric_host(got[0]), "127.0.0.1");
  EXPECT_EQ(calls(), 1) << "the second lookup started no resolver call of its own";

  // Once answered, the name is looked up afresh: nothing is cached.
  EXPECT_EQ(resolve_within("shared.vorn.test", 3333, stop_, 10000, &addresses_, &error_, hanging_resolver),
            LookupEnd::kResolved);
  EXPECT_EQ(calls(), 2);
}

TEST_F(TransportLookupTest, ADifferentNameOrPortIsLookedUpOnItsOwn) {
  for (const auto& [host, port] : {std::pair{"one.vorn.test", 1}, std::pair{"one.vorn.test", 2},
                                   std::pair{"two.vorn.test", 1}})
    EXPECT_EQ(resolve_within(host, port, stop_, 100, &addresses_, &error_, hanging_resolver), LookupEnd::kTimedOut);
  ASSERT_TRUE(called(3));
  EXPECT_EQ(calls(), 3);
}

// The answering resolver: by name, an address, an error text, or nothing.
std::vector<platform::NetAddress> answering_resolver(const char* host, int port, std::string* error) {
  if (std::strcmp(host, "found.vorn.test") == 0) return loopback(port);
  if (std::strcmp(host, "unknown.vorn.test") == 0) *error = "Name or service not known";
  return {};
}

struct AnswerCase {
  const char* host;
  LookupEnd end;
  const char* error;
};

class TransportLookupAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(TransportLookupAnswer, ComesThroughAsTheResolverGaveIt) {
  const AnswerCase& c = GetParam();
  std::atomic<int32_t> stop{0};
  std::vector<platform::NetAddress> addresses;
  std::string error;
  EXPECT_EQ(resolve_within(c.host, 3333, stop, 5000, &addresses, &error, answering_resolver), c.end);
  EXPECT_EQ(error, c.error);
  EXPECT_EQ(addresses.size(), c.end == LookupEnd::kResolved ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Transport, TransportLookupAnswer,
                         ::testing::Values(AnswerCase{"found.vorn.test", LookupEnd::kResolved, ""},
                                           AnswerCase{"unknown.vorn.test", LookupEnd::kFailed,
                                                      "Name or service not known"},
                                           AnswerCase{"empty.vorn.test", LookupEnd::kFailed, "no address"}),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) {
                           std::string name = info.param.host;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace stratum
