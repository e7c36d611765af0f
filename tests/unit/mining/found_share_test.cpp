// The found-share queue between the workers and the session thread: order,
// what a full queue drops (a block candidate only at the candidates' own
// limit) and counts, concurrent producers,
// and the wake-up of a waiting consumer.
#include "mining/found_share.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace mining {
namespace {

using namespace std::chrono_literals;

FoundShare share(uint32_t nonce, bool block = false) {
  FoundShare s;
  s.nonce = nonce;
  s.block = block;
  return s;
}

std::vector<FoundShare> drain(FoundShareQueue& q) {
  std::vector<FoundShare> out;
  FoundShare s;
  while (q.pop(&s, 0ms)) out.push_back(s);
  return out;
}

TEST(FoundShareQueue, SharesComeOutInTheOrderTheyWereFound) {
  FoundShareQueue q;
  for (uint32_t n = 0; n < 10; ++n) q.push(share(n));
  const std::vector<FoundShare> out = drain(q);
  ASSERT_EQ(out.size(), 10u);
  for (uint32_t n = 0; n < 10; ++n) EXPECT_EQ(out[n].nonce, n);
  EXPECT_EQ(q.take_dropped(), 0u);
}

TEST(FoundShareQueue, AFullQueueDropsTheOldestOrdinaryShareAndCountsIt) {
  FoundShareQueue q;
  q.push(share(0, true));  // a block candidate first in line
  for (uint32_t n = 1; n < FoundShareQueue::kCapacity + 10; ++n) q.push(share(n));
  EXPECT_EQ(q.size(), FoundShareQueue::kCapacity);
  EXPECT_EQ(q.take_dropped(), 10u);
  EXPECT_EQ(q.take_dropped(), 0u) << "the count restarts once taken";
  const std::vector<FoundShare> out = drain(q);
  ASSERT_EQ(out.size(), FoundShareQueue::kCapacity);
  EXPECT_TRUE(out[0].block) << "the block candidate stayed, in its place";
  EXPECT_EQ(out[1].nonce, 11u) << "the oldest ordinary shares went";
  EXPECT_EQ(out.back().nonce, FoundShareQueue::kCapacity + 9);
}

TEST(FoundShareQueue, BlockCandidatesAreNeverDroppedForOrdinaryShares) {
  FoundShareQueue q;
  const size_t blocks = FoundShareQueue::kCapacity + 50;
  for (uint32_t n = 0; n < blocks; ++n) {
    q.push(share(n, true));
    q.push(share(100000 + n));  // ordinary shares in between
  }
  const std::vector<FoundShare> out = drain(q);
  size_t seen_blocks = 0;
  uint32_t last = 0;
  for (const FoundShare& s : out) {
    if (!s.block) continue;
    if (seen_blocks) {
      EXPECT_GT(s.nonce, last);
    }
    last = s.nonce;
    ++seen_blocks;
  }
  EXPECT_EQ(seen_blocks, blocks) << "every block candidate is still there, in order";
}

TEST(FoundShareQueue, AQueueOfOnlyBlockCandidatesKeepsTheNewestAndCountsTheOnesDropped) {
  // Regtest with a share target at the network's: every share is a candidate.
  FoundShareQueue q;
  const uint64_t total_before = q.dropped_total();
  for (uint32_t n = 0; n < FoundShareQueue::kBlockLimit + 5; ++n) q.push(share(n, true));
  q.push(share(999999));  // an ordinary share has no room
  EXPECT_EQ(q.size(), FoundShareQueue::kBlockLimit);
  uint64_t blocks = 0;
  EXPECT_EQ(q.take_dropped(&blocks), 6u);
  EXPECT_EQ(blocks, 5u) << "the candidates among the dropped";
  EXPECT_EQ(q.dropped_total() - total_before, 6u);
  EXPECT_EQ(q.dropped_blocks_total(), 5u);
  EXPECT_EQ(q.take_dropped(&blocks), 0u);
  EXPECT_EQ(blocks, 0u);
  const std::vector<FoundShare> out = drain(q);
  ASSERT_EQ(out.size(), FoundShareQueue::kBlockLimit);
  EXPECT_EQ(out.front().nonce, 5u) << "the oldest candidates went";
  EXPECT_EQ(out.back().nonce, FoundShareQueue::kBlockLimit + 4);
}

// What an ended connection left in the queue is dropped and counted in the
// totals, the block candidates named apart; the full queue's own count,
// which says the pool could not keep up, stays as it was.
TEST(FoundShareQueue, SharesLeftBehindByAConnectionAreDroppedAndCountedInTheTotals) {
  struct Case {
    const char* name;
    std::vector<bool> queued;  // one share each, true for a block candidate
    uint64_t blocks;
    uint32_t named;            // the nonce of the candidate named
  };
  const Case cases[] = {
      {"empty", {}, 0, 0},
      {"ordinary shares only", {false, false, false}, 0, 0},
      {"one candidate among them", {false, true, false}, 1, 1},
      {"the newest candidate is named", {true, false, true}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FoundShareQueue q;
    q.push(share(100));
    for (uint32_t n = 0; n < c.queued.size(); ++n) q.push(share(n, c.queued[n]));
    FoundShare sent;
    ASSERT_TRUE(q.pop(&sent, 0ms));  // the one the session got out in time
    const FoundShareQueue::LeftBehind left = q.drop_left_behind();
    EXPECT_EQ(left.shares, c.queued.size());
    EXPECT_EQ(left.blocks, c.blocks);
    if (c.blocks > 0) {
      EXPECT_TRUE(left.block.block);
      EXPECT_EQ(left.block.nonce, c.named);
    }
    EXPECT_EQ(q.size(), 0u);
    EXPECT_EQ(q.dropped_total(), c.queued.size());
    EXPECT_EQ(q.dropped_blocks_total(), c.blocks);
    EXPECT_EQ(q.take_dropped(), 0u) << "not shares a full queue dropped";
    EXPECT_EQ(q.drop_left_behind().shares, 0u) << "each is counted once";
  }
}

TEST(FoundShareQueue, ConcurrentProducersNeitherLoseNorRepeatAShare) {
  FoundShareQueue q;
  constexpr int kThreads = 8, kEach = 2000;
  std::atomic<bool> done{false};
  std::set<uint32_t> got;
  std::thread consumer([&] {
    FoundShare s;
    while (!done.load() || q.size() > 0)
      if (q.pop(&s, 5ms)) {
        EXPECT_TRUE(got.insert(s.nonce).second) << "a share came out twice";
      }
  });
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t)
    producers.emplace_back([&q, t] {
      for (int i = 0; i < kEach; ++i) {
        q.push(share(static_cast<uint32_t>(t * kEach + i)));
        if (i % 16 == 15) std::this_thread::sleep_for(1ms);
      }
    });
  for (std::thread& p : producers) p.join();
  done.store(true);
  consumer.join();
  // Every share came out once, or was counted as dropped (a slow consumer on
  // a loaded machine may fall behind the burst).
  EXPECT_EQ(got.size() + q.take_dropped(), static_cast<size_t>(kThreads * kEach));
}

TEST(FoundShareQueue, AWaitingConsumerWakesAsSoonAsAShareIsQueued) {
  FoundShareQueue q;
  std::atomic<long> waited_ms{-1};
  std::thread consumer([&] {
    const auto start = std::chrono::steady_clock::now();
    FoundShare s;
    if (q.pop(&s, 5s))
      waited_ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                      .count();
  });
  std::this_thread::sleep_for(100ms);
  q.push(share(7));
  consumer.join();
  ASSERT_GE(waited_ms.load(), 0) << "the share never arrived";
  EXPECT_LT(waited_ms.load(), 2000) << "woken by the push, not by the timeout";
}

TEST(FoundShareQueue, MakeFoundShareEchoesTheJobsFields) {
  Job job{};
  std::string id(255, 'k');
  std::memcpy(job.job_id, id.c_str(), id.size() + 1);
  std::strcpy(job.ntime_hex, "65a1b2c3");
  job.en2_len = 9;
  for (int i = 0; i < 9; ++i) job.en2[i] = static_cast<uint8_t>(0xa0 + i);
  const uint8_t digest[32] = {1, 2, 3};
  const FoundShare s = make_found_share(job, 0x1234, digest, true);
  EXPECT_EQ(s.job_id, id);
  EXPECT_STREQ(s.ntime_hex, "65a1b2c3");
  EXPECT_STREQ(s.en2hex, "a0a1a2a3a4a5a6a7a8");
  EXPECT_EQ(s.nonce, 0x1234u);
  EXPECT_TRUE(s.block);
  EXPECT_EQ(s.digest[2], 3);
  EXPECT_GT(s.found_ns, 0);
}

}  // namespace
}  // namespace mining
