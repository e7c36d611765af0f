// Engine choice and the hashing engines behind the worker loop: every kind
// finds exactly the same hits for the same job, nonces and targets.
#include "mining/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mining/header.h"
#include "mining/hex.h"
#include "mining/sha256d.h"
#include "mining/test_job.h"

namespace mining {
namespace {

TEST(ChooseEngine, NamesMapToEngines) {
  EngineChoice c;
  ASSERT_EQ(choose_engine("fast", &c), ChoiceStatus::kOk);
  EXPECT_EQ(c.kind, EngineKind::kKernel);
  EXPECT_EQ(c.kernel, kernels::best_kernel()) << "fast takes the best kernel this CPU runs";
  ASSERT_EQ(choose_engine("evp", &c), ChoiceStatus::kOk);
  EXPECT_EQ(c.kind, EngineKind::kMidstate);
  EXPECT_EQ(c.kernel, nullptr);
  for (const char* name : {"ref", "FAST", "Fast", "", "quantum"}) {
    ASSERT_EQ(choose_engine(name, &c), ChoiceStatus::kOk) << name;
    EXPECT_EQ(c.kind, EngineKind::kReference) << "'" << name << "' gives the reference engine";
  }
}

TEST(ChooseEngine, ForcedKernelIsHonouredOrRefused) {
  for (const kernels::Kernel* k : kernels::compiled_kernels()) {
    EngineChoice c{EngineKind::kMidstate, nullptr};
    const ChoiceStatus status = choose_engine(k->name, &c);
    if (k->supported()) {
      EXPECT_EQ(status, ChoiceStatus::kOk) << k->name;
      EXPECT_EQ(c.kernel, k) << k->name;
    } else {
      EXPECT_EQ(status, ChoiceStatus::kUnavailable) << k->name << " is not runnable here";
    }
  }
}

TEST(ChooseEngine, BestKernelIsOneThisCpuRuns) {
  const kernels::Kernel* best = kernels::best_kernel();
  ASSERT_NE(best, nullptr);
  EXPECT_TRUE(best->supported() && kernels::kernel_self_check(*best)) << best->name;
}

struct Found {
  uint32_t nonce;
  std::string digest;
  int share_met, block_met;
  bool operator==(const Found&) const = default;
};

std::vector<Found> scan_all(const EngineChoice& choice, const Job& job, uint32_t first, uint32_t count,
                            const u256& share, const u256& net) {
  Worker w;
  HashEngine engine(w, choice);
  engine.prime(job);
  std::vector<Found> out;
  Hit hits[kScanBatch];
  for (uint32_t done = 0; done < count;) {
    uint32_t batch = count - done < kScanBatch ? count - done : kScanBatch;
    uint32_t hashed = 0;
    const uint32_t n = engine.scan(first + done, batch, share, net, hits, &hashed);
    EXPECT_EQ(hashed, batch);
    for (uint32_t i = 0; i < n; ++i) {
      char hex[65];
      to_hex(hits[i].digest.data(), hex);
      out.push_back({hits[i].nonce, hex, hits[i].share_met, hits[i].block_met});
    }
    done += batch;
  }
  return out;
}

TEST(HashEngines, EveryKindFindsTheSameHits) {
  Job job = make_test_job();
  job.en2_len = 4;
  job.en2[0] = 3;
  u256 share, net;
  target_from_diff(share, 1.0 / (1 << 28));  // about one nonce in 16 is a share
  target_from_compact(net, 0x2000ffff);      // about one in 256 meets the network target too
  struct Run {
    uint32_t first, count;
  } runs[] = {{0, 3000}, {0xFFFFFFFFu - 2999, 3000}, {0x12345678, 777}};
  std::vector<EngineChoice> choices = {{EngineKind::kReference, nullptr}, {EngineKind::kMidstate, nullptr}};
  for (const kernels::Kernel* k : kernels::compiled_kernels())
    if (k->supported()) choices.push_back({EngineKind::kKernel, k});
  for (const Run& r : runs) {
    const std::vector<Found> want = scan_all(choices[0], job, r.first, r.count, share, net);
    ASSERT_FALSE(want.empty()) << "the targets are easy enough to give hits";
    ASSERT_TRUE(std::any_of(want.begin(), want.end(), [](const Found& f) { return f.block_met; }))
        << "and block candidates among them";
    for (size_t c = 1; c < choices.size(); ++c) {
      const char* name = choices[c].kernel ? choices[c].kernel->name : "evp";
      EXPECT_EQ(scan_all(choices[c], job, r.first, r.count, share, net), want)
          << name << " from " << r.first;
    }
  }
}

TEST(HashEngines, HashMeetingOnlyAnEasierNetworkTargetIsNoHit) {
  // Regtest-like: the network target is easier than the share target. A hit
  // is a share; a hash that meets only the network target is none.
  const Job job = make_test_job();
  u256 share, net;
  target_from_diff(share, 1.0 / (1 << 20));  // about one nonce in 4096
  target_from_compact(net, 0x2000ffff);      // about one in 256
  std::vector<EngineChoice> choices = {{EngineKind::kReference, nullptr}, {EngineKind::kMidstate, nullptr}};
  for (const kernels::Kernel* k : kernels::compiled_kernels())
    if (k->supported()) choices.push_back({EngineKind::kKernel, k});
  for (const EngineChoice& choice : choices) {
    for (const Found& f : scan_all(choice, job, 0, 20000, share, net)) {
      EXPECT_EQ(f.share_met, 1) << f.nonce;
      uint8_t d[32];
      from_hex(f.digest.c_str(), d, 32);
      Digest digest;
      std::memcpy(digest.data(), d, 32);
      EXPECT_EQ(target_le(digest, share), 1) << f.nonce;
    }
  }
}

TEST(HashEngines, DigestOfOneNonceMatchesTheReference) {
  const Job job = make_test_job();
  std::vector<EngineChoice> choices = {{EngineKind::kMidstate, nullptr}};
  for (const kernels::Kernel* k : kernels::compiled_kernels())
    if (k->supported()) choices.push_back({EngineKind::kKernel, k});
  for (const EngineChoice& choice : choices) {
    Worker w;
    HashEngine engine(w, choice);
    engine.prime(job);
    for (uint32_t nonce : {0u, 1u, 0xffffffffu, 0x1a2b3c4du}) {
      uint8_t header[80], ref[32], got[32];
      build_header(job, nonce, header);
      dsha_evp(header, 80, ref);
      ASSERT_EQ(engine.digest(nonce, got), 1);
      EXPECT_EQ(std::memcmp(got, ref, 32), 0) << (choice.kernel ? choice.kernel->name : "evp") << " " << nonce;
    }
  }
}

}  // namespace
}  // namespace mining
