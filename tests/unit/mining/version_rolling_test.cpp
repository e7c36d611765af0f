// Version rolling: which versions a job offers, and that a rolled header
// hashes exactly like one built from scratch with that version.
#include "mining/version_rolling.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "mining/engine.h"
#include "mining/header.h"
#include "mining/sha256d.h"
#include "mining/test_job.h"

namespace mining {
namespace {

TEST(VersionRolling, StepsLayTheirBitsIntoTheFreeMaskBitsLowestFirst) {
  struct Case {
    uint32_t job, mask;
    uint64_t step;
    uint32_t want;
  } cases[] = {
      {0x20000000, 0x1fffe000, 0, 0x20000000},
      {0x20000000, 0x1fffe000, 1, 0x20002000},
      {0x20000000, 0x1fffe000, 2, 0x20004000},
      {0x20000000, 0x1fffe000, 3, 0x20006000},
      {0x20000000, 0x1fffe000, 0xffff, 0x3fffe000},
      // A job bit inside the mask stays set and is skipped over.
      {0x20002000, 0x1fffe000, 1, 0x20006000},
      {0x20002000, 0x1fffe000, 0x7fff, 0x3fffe000},
      // A mask of scattered bits.
      {0x00000001, 0x00000a0a, 5, 0x00000203},
      {0x20000000, 0, 7, 0x20000000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rolled_version(c.job, c.mask, c.step), c.want)
        << std::hex << c.job << " " << c.mask << " step " << std::dec << c.step;
  EXPECT_EQ(version_steps(0x20000000, 0x1fffe000), 65536u);
  EXPECT_EQ(version_steps(0x20002000, 0x1fffe000), 32768u);
  EXPECT_EQ(version_steps(0x20000000, 0), 1u);
}

TEST(VersionRolling, EveryStepGivesAnotherVersionInsideTheMask) {
  const uint32_t job = 0x20000004, mask = 0x0000f0f0;
  std::set<uint32_t> seen;
  for (uint64_t step = 0; step < version_steps(job, mask); ++step) {
    const uint32_t v = rolled_version(job, mask, step);
    EXPECT_EQ(v & ~mask, job & ~mask) << "a bit outside the mask changed";
    EXPECT_EQ(v & job, job) << "a bit of the job's version was cleared";
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), version_steps(job, mask));
}

TEST(VersionRolling, RolledHeaderHashesLikeOneBuiltWithThatVersion) {
  Job job = make_test_job();
  job.version = 0x20000000;
  job.en2_len = 8;
  std::vector<EngineChoice> choices = {{EngineKind::kReference, nullptr}, {EngineKind::kMidstate, nullptr}};
  for (const kernels::Kernel* k : kernels::compiled_kernels())
    if (k->supported()) choices.push_back({EngineKind::kKernel, k});
  for (const EngineChoice& choice : choices) {
    Worker w;
    HashEngine engine(w, choice);
    Job rolled = job;
    engine.prime(rolled);
    for (uint64_t step : {1ull, 2ull, 0x1234ull, 0xffffull}) {
      rolled.version = rolled_version(job.version, kVersionRollingRequest, step);
      engine.set_version(rolled.version);
      // The independent computation: the whole header built anew.
      Job fresh = job;
      fresh.version = rolled.version;
      for (uint32_t nonce : {0u, 77u, 0xffffffffu}) {
        uint8_t header[80], want[32], got[32];
        build_header(fresh, nonce, header);
        dsha_evp(header, sizeof header, want);
        ASSERT_EQ(engine.digest(nonce, got), 1);
        EXPECT_EQ(std::memcmp(got, want, 32), 0)
            << (choice.kernel ? choice.kernel->name : "evp/ref") << " step " << step << " nonce " << nonce;
      }
    }
  }
}

}  // namespace
}  // namespace mining
