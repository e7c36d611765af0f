// The start-up choice of the kernel by measurement, made deterministic: fake
// kernels advance a fake clock by their own cost per nonce, so the ranking is
// whatever the case says, and hash with the portable kernel, so they pass the
// known-answer check unless told to get it wrong. And a kernel named on the
// command line is taken whatever the measurement says.
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mining/engine.h"
#include "mining/kernels/kernel.h"

namespace mining::kernels {
namespace {

constexpr int kFakes = 4;

struct FakeBehaviour {
  uint64_t ns_per_nonce = 0;
  bool wrong = false;      // drops its last hit: fails the known-answer check
  bool supported = true;
};
std::array<FakeBehaviour, kFakes> g_fakes;
uint64_t g_fake_ns = 0;

uint64_t fake_now() { return g_fake_ns; }

template <int i>
uint32_t fake_scan(const PreparedHeader& h, uint32_t first, uint32_t count, uint32_t max_word7,
                   uint32_t* hits) {
  g_fake_ns += g_fakes[i].ns_per_nonce * count;
  // Only the timed batches are full ones (the check scans at most 37
  // nonces); their hits are not looked at, so they are not hashed.
  if (count == kMaxBatch) return 0;
  const uint32_t n = find_kernel("scalar")->scan(h, first, count, max_word7, hits);
  return g_fakes[i].wrong && n > 0 ? n - 1 : n;
}
template <int i>
bool fake_supported() {
  return g_fakes[i].supported;
}

constexpr Kernel kFake0{"fake0", 1, fake_supported<0>, fake_scan<0>};
constexpr Kernel kFake1{"fake1", 1, fake_supported<1>, fake_scan<1>};
constexpr Kernel kFake2{"fake2", 1, fake_supported<2>, fake_scan<2>};
constexpr Kernel kFake3{"fake3", 1, fake_supported<3>, fake_scan<3>};
constexpr const Kernel* kFakeTable[kFakes] = {&kFake0, &kFake1, &kFake2, &kFake3};

struct ChoiceCase {
  const char* name;
  std::array<uint64_t, kFakes> ns_per_nonce;
  std::array<bool, kFakes> wrong;
  std::array<bool, kFakes> unsupported;
  int chosen;  // index into kFakeTable, -1 for none
};

const ChoiceCase kCases[] = {
    {"FastestWins", {40, 10, 20, 30}, {}, {}, 1},
    {"FastestLastWins", {40, 30, 20, 10}, {}, {}, 3},
    {"WrongAnswersLoseHoweverFast", {40, 1, 20, 30}, {false, true, false, false}, {}, 2},
    {"UnsupportedNeverRuns", {40, 1, 2, 30}, {false, false, true, false}, {false, true, false, false}, 3},
    {"EqualSpeedsKeepTheTableOrder", {10, 10, 10, 10}, {}, {}, 0},
    {"ClockThatNeverMovesStillEnds", {0, 0, 0, 0}, {}, {}, 0},
    {"OnlyOnePasses", {40, 1, 2, 3}, {false, true, true, true}, {}, 0},
    {"NonePasses", {1, 2, 3, 4}, {true, true, true, true}, {}, -1},
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class KernelChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(KernelChoice, TakesTheFastestKernelThatPassesItsCheck) {
  const ChoiceCase& c = GetParam();
  for (int i = 0; i < kFakes; ++i) {
    g_fakes[i] = {c.ns_per_nonce[i], c.wrong[i], !c.unsupported[i]};
  }
  g_fake_ns = 0;
  const uint64_t budget_ns = 60'000'000;
  const Kernel* chosen = fastest_kernel(kFakeTable, fake_now, budget_ns);
  if (c.chosen < 0) {
    EXPECT_EQ(chosen, nullptr);
  } else {
    ASSERT_NE(chosen, nullptr);
    EXPECT_STREQ(chosen->name, kFakeTable[c.chosen]->name);
  }
  // Beyond the budget: the known-answer checks (under 1,200 nonces a kernel)
  // and at most one batch for each of a few slices a kernel.
  const uint64_t slowest = 40, slack = kFakes * slowest * (1200 + 4 * kMaxBatch);
  EXPECT_LE(g_fake_ns, budget_ns + slack) << "the measurement kept going past its budget";
}

INSTANTIATE_TEST_SUITE_P(Cases, KernelChoice, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST(KernelChoice, ForcedNameWinsOverTheMeasurement) {
  const Kernel* best = best_kernel();
  ASSERT_NE(best, nullptr);
  for (const Kernel* k : compiled_kernels()) {
    EngineChoice choice{};
    if (!k->supported()) {
      EXPECT_EQ(choose_engine(k->name, &choice), ChoiceStatus::kUnavailable) << k->name;
      continue;
    }
    ASSERT_EQ(choose_engine(k->name, &choice), ChoiceStatus::kOk) << k->name;
    EXPECT_EQ(choice.kernel, k) << k->name << " is named, " << best->name << " measured fastest";
  }
}

}  // namespace
}  // namespace mining::kernels
