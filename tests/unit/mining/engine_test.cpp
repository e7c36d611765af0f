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
                            const u256& share, const u256& net, HitsKept keep = HitsKept::kAll,
                            UnkeptHits* unkept = nullptr) {
  Worker w;
  HashEngine engine(w, choice);
  engine.prime(job);
  std::vector<Found> out;
  Hit hits[kScanBatch];
  for (uint32_t done = 0; done < count;) {
    uint32_t batch = count - done < kScanBatch ? count - done : kScanBatch;
    uint32_t hashed = 0;
    const uint32_t n = engine.scan(first + done, batch, share, net, hits, &hashed, keep, unkept);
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

// With no room in the found-share queue a scan returns only what there is
// room for and counts the rest, without hashing it again: every hit is
// either returned or counted, and the block candidates among them are the
// ones a full scan finds, with every kind of engine, for a network target
// harder than the share target (the kernels look for the candidates in a
// second pass) and an easier one (every share may be a candidate).
TEST(HashEngines, AScanWithoutRoomReturnsWhatIsKeptAndCountsTheRest) {
  Job job = make_test_job();
  u256 share, hard_net, easy_net;
  target_from_diff(share, 1.0 / (1 << 28));  // about one nonce in 16 is a share
  target_from_compact(hard_net, 0x2000ffff);  // about one in 256 meets the network target
  target_from_compact(easy_net, 0x207fffff);  // regtest: every share does
  std::vector<EngineChoice> choices = {{EngineKind::kReference, nullptr}, {EngineKind::kMidstate, nullptr}};
  for (const kernels::Kernel* k : kernels::compiled_kernels())
    if (k->supported()) choices.push_back({EngineKind::kKernel, k});
  for (const u256* net : {&hard_net, &easy_net}) {
    const std::vector<Found> all = scan_all(choices[0], job, 0x40000000, 5000, share, *net);
    std::vector<Found> blocks;
    for (const Found& f : all)
      if (f.block_met) blocks.push_back(f);
    ASSERT_FALSE(blocks.empty());
    ASSERT_LT(blocks.size(), all.size() + (net == &easy_net ? 1 : 0));
    for (const EngineChoice& choice : choices) {
      const char* name = choice.kernel ? choice.kernel->name : (choice.kind == EngineKind::kMidstate ? "evp" : "ref");
      const char* which = net == &hard_net ? "hard network target" : "easy network target";
      UnkeptHits counted;
      EXPECT_EQ(scan_all(choice, job, 0x40000000, 5000, share, *net, HitsKept::kBlocks, &counted), blocks)
          << name << ", " << which << ": only the block candidates come back";
      EXPECT_EQ(counted.shares, all.size() - blocks.size()) << name << ", " << which;
      EXPECT_EQ(counted.blocks, 0u) << name << ", " << which;
      counted = UnkeptHits{};
      EXPECT_TRUE(scan_all(choice, job, 0x40000000, 5000, share, *net, HitsKept::kNone, &counted).empty()) << name;
      EXPECT_EQ(counted.shares, all.size()) << name << ", " << which << ": every hit counted";
      EXPECT_EQ(counted.blocks, blocks.size()) << name << ", " << which << ": and the candidates among them";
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
