// Worker threads: start nonces, range rollover, share hand-off through the
// slot, pause and stop. These tests run real threads; they are also built
// under ThreadSanitizer.
#include "mining/workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mining/engine.h"
#include "mining/hex.h"
#include "mining/sha256d.h"
#include "mining/state.h"
#include "mining/test_job.h"
#include "mining/version_rolling.h"
#include "mining/extranonce.h"
#include "mining/found_share.h"
#include "mining/header.h"

namespace mining {
namespace {

using Clock = std::chrono::steady_clock;

struct Share {
  uint32_t nonce;
  std::string job_id, ntime, en2hex;
};

// Takes the oldest queued share (as the session thread does), waiting up to
// 100 ms for one, or returns false.
bool take_share(Share* out, bool* block = nullptr) {
  FoundShare f;
  if (!g_found_shares.pop(&f, std::chrono::milliseconds(100))) return false;
  out->nonce = f.nonce;
  out->job_id = f.job_id;
  out->ntime = f.ntime_hex;
  out->en2hex = f.en2hex;
  if (block) *block = f.block;
  return true;
}

const uint8_t kEn1[4] = {0xde, 0xad, 0xbe, 0xef};

void use_extranonce(int en2_len) {
  Extranonce x;
  std::memcpy(x.en1, kEn1, 4);
  x.en1_len = 4;
  x.en2_len = en2_len;
  set_extranonce(x);
}

// Publishes a job the way the message reader does.
void publish(const Job& job, const u256& share_target) {
  {
    std::lock_guard<std::mutex> guard(G.lock);
    G.job = job;
    G.share_target = share_target;
  }
  G.job_gen.fetch_add(1, std::memory_order_release);
  G.has_job.exchange(1);
}

Job test_job(const char* id) {
  Job j = make_test_job();
  std::strcpy(j.job_id, id);
  j.nbits = 0x1d00ffff;  // a network target no test digest meets
  return j;
}

// The digest a submitted share names, recomputed from scratch.
Digest share_digest(const Job& published, const Share& s) {
  Job j = published;
  const Extranonce x = current_extranonce();
  std::memcpy(j.en1, x.en1, sizeof j.en1);
  j.en1_len = x.en1_len;
  j.en2_len = static_cast<int32_t>(s.en2hex.size() / 2);
  EXPECT_EQ(from_hex(s.en2hex.c_str(), j.en2, static_cast<size_t>(j.en2_len)), 0);
  uint8_t h[80];
  build_header(j, s.nonce, h);
  Digest d{};
  dsha_evp(h, 80, d.data());
  return d;
}

class WorkersTest : public ::testing::Test {
 protected:
  // A worker that owns only the last 256 nonces, so that it reaches the end
  // of its range (and moves on to new work) again and again.
  static std::thread start_last_256(Worker& w) {
    w.nonce_start = 0xFFFFFF00u;
    w.nonce_last = 0xFFFFFFFFu;
    t_stop.exchange(0);
    return std::thread(worker_fn, std::ref(w));
  }

  void SetUp() override {
    G.has_job.exchange(0);
    G.job_gen.store(0);
    g_paused.store(0);
    use_extranonce(4);
    g_found_shares.clear();
  }
  void TearDown() override {
    t_stop.exchange(1);
    g_found_shares.clear();
  }
};

TEST(StartNonce, SpreadsEvenly) {
  EXPECT_EQ(start_nonce(0, 1), 0u);
  EXPECT_EQ(start_nonce(1, 3), 0x55555555u);
  EXPECT_EQ(start_nonce(2, 3), 0xAAAAAAAAu);
  EXPECT_EQ(start_nonce(1, 255), 0x01010101u);
  EXPECT_EQ(start_nonce(254, 255), 254u * 0x01010101u);
}

TEST_F(WorkersTest, SpawnGivesEachThreadItsOwnRange) {
  WorkerSet set = spawn_workers(3);
  ASSERT_EQ(set.count(), 3);
  EXPECT_EQ(set.records[0].nonce_last, 0x55555554u);
  EXPECT_EQ(set.records[1].nonce_start, 0x55555555u);
  EXPECT_EQ(set.records[2].nonce_last, 0xFFFFFFFFu);
  stop_workers(set);
}

TEST_F(WorkersTest, EndOfRangeMovesToNextExtranonceTwoAndRestartsAtTheStart) {
  // A worker that owns only the last 256 nonces: every nonce is a share.
  u256 all;
  all.limb.fill(~0ull);
  publish(test_job("roll"), all);
  Worker w;
  std::thread t = start_last_256(w);
  // The queue keeps the newest shares when the test falls behind, so the
  // counters seen are a sample; in the order taken they never go back, and
  // they move on.
  std::set<uint32_t> seen;
  uint32_t last = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (seen.size() < 3 && Clock::now() < deadline) {
    Share s;
    if (!take_share(&s)) continue;
    EXPECT_GE(s.nonce, 0xFFFFFF00u) << "a nonce outside the thread's range";
    uint8_t en2[4];
    ASSERT_EQ(from_hex(s.en2hex.c_str(), en2, 4), 0) << s.en2hex;
    const uint32_t counter = en2[0] | (en2[1] << 8) | (en2[2] << 16) | (uint32_t{en2[3]} << 24);
    EXPECT_GE(counter, last) << "extranonce2 counter went back";
    last = counter;
    seen.insert(counter);
  }
  t_stop.exchange(1);
  t.join();
  EXPECT_EQ(seen.size(), 3u) << "the rollover moves to the next extranonce2 value";
}

TEST_F(WorkersTest, HashMeetingOnlyAnEasierNetworkTargetIsNotHandedOver) {
  // Regtest-like: about one digest in 256 meets the network target, none the
  // share target. Pools refuse such hashes, so none may be queued or counted.
  Job j = test_job("net");
  j.nbits = 0x2000ffff;
  publish(j, u256{});
  const uint64_t start = G.hashes.load();
  const uint32_t blocks = G.blocks.load();
  WorkerSet set = spawn_workers(1);
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (G.hashes.load() - start < 200000 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  stop_workers(set);
  ASSERT_GE(G.hashes.load() - start, 200000u);
  EXPECT_EQ(g_found_shares.size(), 0u);
  EXPECT_EQ(G.blocks.load(), blocks);
}

TEST_F(WorkersTest, ShareThatAlsoMeetsTheNetworkTargetIsABlockCandidate) {
  Job j = test_job("blk");
  j.nbits = 0x2000ffff;  // about one digest in 256
  u256 share;
  target_from_diff(share, 1.0 / 65536);  // about one in 4
  publish(j, share);
  const uint32_t blocks = G.blocks.load();
  WorkerSet set = spawn_workers(1);
  u256 net;
  target_from_compact(net, j.nbits);
  Share s{};
  bool block = false, got = false;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!got && Clock::now() < deadline) {
    if (!take_share(&s, &block)) continue;
    EXPECT_EQ(block, target_le(share_digest(j, s), net) == 1) << "nonce " << s.nonce;
    got = block;
  }
  stop_workers(set);
  ASSERT_TRUE(got);
  EXPECT_GE(G.blocks.load(), blocks + 1);
}

TEST_F(WorkersTest, RacingWorkersNeverPublishAHalfWrittenShare) {
  // An easy target and many threads: the queue is contended all the time. Every
  // share read must be whole: its fields together name a digest that meets
  // the target of the job it names. The 300 shares take some 77,000 hashes,
  // so the test does not depend on how fast the engine hashes with eight
  // threads (OpenSSL's digest contexts allocate for every nonce, and a
  // C runtime heap that serialises the threads slows them to a crawl).
  u256 easy;
  target_from_diff(easy, 1.0 / (1 << 24));  // about one nonce in 256
  Job jobs[2] = {test_job("ja"), test_job("jb")};
  jobs[1].version = 2;
  publish(jobs[0], easy);
  WorkerSet set = spawn_workers(8);
  int checked = 0, which = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (checked < 300 && Clock::now() < deadline) {
    Share s;
    if (!take_share(&s)) continue;
    const Job& named = s.job_id == "ja" ? jobs[0] : jobs[1];
    ASSERT_TRUE(s.job_id == "ja" || s.job_id == "jb") << s.job_id;
    ASSERT_EQ(s.ntime, "6b0cfb17");
    ASSERT_EQ(s.en2hex.size(), 8u);
    ASSERT_EQ(target_le(share_digest(named, s), easy), 1) << "nonce " << s.nonce << " en2 " << s.en2hex;
    if (++checked % 200 == 0) publish(jobs[which ^= 1], easy);  // switch jobs under load
  }
  stop_workers(set);
  EXPECT_EQ(checked, 300) << "shares seen before the deadline";
}

TEST_F(WorkersTest, PauseHoldsHashingAndStopJoinsPromptly) {
  publish(test_job("p"), u256{});
  WorkerSet set = spawn_workers(2);
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (G.hashes.load() == 0 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GT(G.hashes.load(), 0u);

  g_paused.exchange(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // passes in flight finish
  const uint64_t paused_at = G.hashes.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(G.hashes.load(), paused_at) << "no hashing while paused";

  g_paused.exchange(0);
  while (G.hashes.load() == paused_at && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GT(G.hashes.load(), paused_at) << "hashing resumes";

  const auto before = Clock::now();
  stop_workers(set);
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(5)) << "stop must not wait for a whole range";
}

TEST_F(WorkersTest, ReplacementSetNeverRepeatsThePreviousSetsWork) {
  // A THREADS change replaces the set on the same job; the new threads must
  // not hash (extranonce2, nonce) pairs the old ones already did, or the pool
  // sees duplicate shares.
  u256 all;
  all.limb.fill(~0ull);
  publish(test_job("same"), all);
  auto collect = [](int threads) {
    std::set<std::pair<std::string, uint32_t>> pairs;
    WorkerSet set = spawn_workers(threads);
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (pairs.size() < 50 && Clock::now() < deadline) {
      Share s;
      if (take_share(&s)) pairs.insert({s.en2hex, s.nonce});
    }
    stop_workers(set);
    g_found_shares.clear();
    return pairs;
  };
  const auto first = collect(1);
  const auto second = collect(2);
  ASSERT_EQ(first.size(), 50u);
  ASSERT_EQ(second.size(), 50u);
  // The old set's counters stop somewhere; every counter of the new set lies
  // beyond them, so no pair can come round twice.
  auto counter = [](const std::string& hex) {
    uint8_t b[4];
    EXPECT_EQ(from_hex(hex.c_str(), b, 4), 0);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t{b[3]} << 24);
  };
  uint32_t first_max = 0, second_min = 0xFFFFFFFFu;
  for (const auto& pair : first) first_max = std::max(first_max, counter(pair.first));
  for (const auto& pair : second) second_min = std::min(second_min, counter(pair.first));
  EXPECT_GT(second_min, first_max) << "the new set reuses extranonce2 values of the old one";
}

TEST_F(WorkersTest, SharesOfEveryExtranonceTwoSizeVerify) {
  u256 easy;
  target_from_diff(easy, 1.0 / 65536);  // about one nonce in 4
  for (int size : {1, 8, 9, 16}) {
    SCOPED_TRACE(size);
    use_extranonce(size);
    const Job j = test_job("sz");
    publish(j, easy);
    WorkerSet set = spawn_workers(2);
    int checked = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (checked < 20 && Clock::now() < deadline) {
      Share s;
      if (!take_share(&s)) continue;
      ASSERT_EQ(s.en2hex.size(), static_cast<size_t>(2 * size));
      ASSERT_EQ(target_le(share_digest(j, s), easy), 1) << "nonce " << s.nonce << " en2 " << s.en2hex;
      ++checked;
    }
    stop_workers(set);
    g_found_shares.clear();
    EXPECT_EQ(checked, 20);
  }
}

TEST_F(WorkersTest, TheSameJobPublishedAgainNeverRepeatsAShare) {
  // A pool may send the identical job again (even after another one); the
  // workers then start it over, but on extranonce2 values they have not used,
  // so no (extranonce2, nonce) pair can come round a second time.
  u256 all;
  all.limb.fill(~0ull);
  const Job a = test_job("same"), b = test_job("other");
  std::set<std::pair<std::string, uint32_t>> seen;
  WorkerSet set = spawn_workers(2);
  int duplicates = 0, taken = 0;
  for (const Job* job : {&a, &a, &b, &a}) {
    publish(*job, all);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    for (int n = 0; n < 40 && Clock::now() < deadline;) {
      Share s;
      if (!take_share(&s)) continue;
      if (s.job_id == "same" && !seen.insert({s.en2hex, s.nonce}).second) ++duplicates;
      ++n;
      ++taken;
    }
    g_found_shares.clear();
  }
  stop_workers(set);
  EXPECT_EQ(taken, 160);
  EXPECT_EQ(duplicates, 0);
}

TEST_F(WorkersTest, VersionRollingMovesToTheNextVersionAtTheEndOfTheRange) {
  // A worker that owns only the last 256 nonces: every nonce is a share, and
  // each range end rolls the version instead of the extranonce2. Each share
  // names its version bits, and hashes as the pool rebuilds it:
  // the job's version XOR the bits.
  u256 all;
  all.limb.fill(~0ull);
  const uint32_t mask = 0x00006000;  // four versions, then the next extranonce2
  g_version_mask.store(mask);
  const Job j = test_job("vr");
  publish(j, all);
  Worker w;
  std::thread t = start_last_256(w);
  std::set<uint32_t> bits;
  std::set<std::string> en2s;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  int checked = 0;
  while ((checked < 400 || bits.size() < 4 || en2s.size() < 2) && Clock::now() < deadline) {
    FoundShare f;
    if (!g_found_shares.pop(&f, std::chrono::milliseconds(0))) continue;
    ASSERT_TRUE(f.rolled);
    ASSERT_EQ(f.version_bits & ~mask, 0u) << "bits outside the mask";
    Job rebuilt = j;
    ASSERT_EQ(f.version_bits & j.version, 0u) << "only bits the job leaves clear change";
    rebuilt.version = j.version ^ f.version_bits;
    const Extranonce x = current_extranonce();
    std::memcpy(rebuilt.en1, x.en1, sizeof rebuilt.en1);
    rebuilt.en1_len = x.en1_len;
    rebuilt.en2_len = static_cast<int32_t>(std::strlen(f.en2hex) / 2);
    ASSERT_EQ(from_hex(f.en2hex, rebuilt.en2, static_cast<size_t>(rebuilt.en2_len)), 0);
    uint8_t h[80];
    build_header(rebuilt, f.nonce, h);
    Digest d{};
    dsha_evp(h, 80, d.data());
    ASSERT_EQ(std::memcmp(d.data(), f.digest, 32), 0) << "nonce " << f.nonce;
    bits.insert(f.version_bits);
    en2s.insert(f.en2hex);
    ++checked;
  }
  t_stop.exchange(1);
  t.join();
  g_version_mask.store(0);
  EXPECT_GE(checked, 400);
  EXPECT_EQ(bits.size(), 4u) << "every version of the mask was used";
  EXPECT_GE(en2s.size(), 2u) << "then the next extranonce2";
}

TEST_F(WorkersTest, PauseKeepsThePosition) {
  // Every nonce is a share; the share after RESUME must come after the one
  // before PAUSE, not from the start of the range again.
  u256 all;
  all.limb.fill(~0ull);
  publish(test_job("pos"), all);
  const uint64_t start = G.hashes.load();
  WorkerSet set = spawn_workers(1);
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  Share before{}, after{};
  // Let the worker get well into its range first.
  while (G.hashes.load() - start < 100000 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  g_found_shares.clear();
  while (!take_share(&before) && Clock::now() < deadline) {
  }
  g_paused.exchange(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  g_found_shares.clear();  // a share from the pass in flight
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  g_found_shares.clear();
  g_paused.exchange(0);
  while (!take_share(&after) && Clock::now() < deadline) {
  }
  stop_workers(set);
  ASSERT_EQ(before.en2hex, after.en2hex);
  EXPECT_GT(after.nonce, before.nonce) << "the worker went back after the pause";
  EXPECT_GT(before.nonce, 4096u) << "the first share was taken well into the range";
}

TEST_F(WorkersTest, WorkersWaitForTheFirstJob) {
  const uint64_t before = G.hashes.load();
  WorkerSet set = spawn_workers(2);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  stop_workers(set);
  EXPECT_EQ(G.hashes.load(), before);
}

// Every hash a share and nobody taking them (a pool that cannot keep up):
// the queue stays at its capacity, and each share found is either queued or
// counted as dropped, none lost without a count, whichever engine runs.
TEST_F(WorkersTest, AFloodOfSharesIsQueuedOrCountedAsDroppedWithEveryEngine) {
  u256 all;
  all.limb.fill(~0ull);
  const bool fast = g_fast_engine;
  const kernels::Kernel* kernel = g_fast_kernel;
  std::vector<std::pair<const char*, const kernels::Kernel*>> engines = {{"evp", nullptr}};
  if (const kernels::Kernel* best = kernels::best_kernel()) engines.push_back({best->name, best});
  for (const auto& [name, k] : engines) {
    g_fast_engine = 1;
    g_fast_kernel = k;
    g_found_shares.clear();
    publish(test_job("flood"), all);
    const uint64_t hashes = G.hashes.load(), dropped = g_found_shares.dropped_total();
    WorkerSet set = spawn_workers(2);
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (G.hashes.load() - hashes < 200000 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop_workers(set);
    const uint64_t hashed = G.hashes.load() - hashes;
    EXPECT_GE(hashed, 200000u) << name;
    EXPECT_EQ(g_found_shares.size(), FoundShareQueue::kCapacity) << name;
    EXPECT_EQ(g_found_shares.size() + (g_found_shares.dropped_total() - dropped), hashed)
        << name << ": every share queued or counted";
    g_found_shares.take_dropped();
  }
  g_fast_engine = fast;
  g_fast_kernel = kernel;
}

}  // namespace
}  // namespace mining
