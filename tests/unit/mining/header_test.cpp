// Header assembly: coinbase, merkle folding and the byte layout, checked
// against the layout written out by hand.
#include "mining/header.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "mining/extranonce.h"
#include "mining/hex.h"
#include "mining/sha256d.h"
#include "mining/test_job.h"

namespace mining {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes dsha(const Bytes& in) {
  Bytes out(32);
  EXPECT_EQ(dsha_evp(in.data(), in.size(), out.data()), 1);
  return out;
}

std::string hex(const uint8_t* p, size_t n) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += {d[p[i] >> 4], d[p[i] & 15]};
  return s;
}

Job base_job() {
  Job j{};
  j.version = 0x20000000;
  for (int i = 0; i < 32; ++i) j.prevhash[i] = static_cast<uint8_t>(i);  // text 00 01 .. 1f
  const uint8_t c1[] = {0x01, 0x02, 0x03}, c2[] = {0xaa, 0xbb};
  std::memcpy(j.coinb1, c1, 3);
  j.coinb1_len = 3;
  std::memcpy(j.coinb2, c2, 2);
  j.coinb2_len = 2;
  const uint8_t en1[] = {0xe1, 0xe2, 0xe3, 0xe4}, en2[] = {0x01, 0x02, 0x03, 0x04};
  std::memcpy(j.en1, en1, 4);
  std::memcpy(j.en2, en2, 4);
  j.en2_len = 4;
  const uint8_t nt[] = {0x65, 0xa1, 0xb2, 0xc3};
  std::memcpy(j.ntime, nt, 4);
  j.nbits = 0x1d00ffff;
  return j;
}

TEST(BuildHeader, LayoutOfEveryField) {
  Job j = base_job();
  uint8_t h[80];
  build_header(j, 0x11223344, h);
  const Bytes coinbase = {0x01, 0x02, 0x03, 0xe1, 0xe2, 0xe3, 0xe4, 0x01, 0x02, 0x03, 0x04, 0xaa, 0xbb};
  const Bytes root = dsha(coinbase);  // no branches: the coinbase's double hash
  EXPECT_EQ(hex(h, 4), "00000020") << "version little-endian";
  EXPECT_EQ(hex(h + 4, 32), "03020100070605040b0a09080f0e0d0c13121110171615141b1a19181f1e1d1c")
      << "prevhash with each 4-byte word reversed";
  EXPECT_EQ(hex(h + 36, 32), hex(root.data(), 32)) << "merkle root as the hash produced it";
  EXPECT_EQ(hex(h + 68, 4), "c3b2a165") << "ntime bytes reversed";
  EXPECT_EQ(hex(h + 72, 4), "ffff001d") << "nbits little-endian";
  EXPECT_EQ(hex(h + 76, 4), "44332211") << "nonce little-endian";
}

TEST(BuildHeader, MerkleBranchesFoldWithTheRunningRootFirst) {
  Job j = base_job();
  j.merkle_count = 2;
  for (int i = 0; i < 32; ++i) {
    j.merkle_branch[0][i] = static_cast<uint8_t>(0x40 + i);
    j.merkle_branch[1][i] = static_cast<uint8_t>(0x80 + i);
  }
  Bytes root = dsha({0x01, 0x02, 0x03, 0xe1, 0xe2, 0xe3, 0xe4, 0x01, 0x02, 0x03, 0x04, 0xaa, 0xbb});
  for (int b = 0; b < 2; ++b) {
    Bytes pair = root;
    pair.insert(pair.end(), j.merkle_branch[b], j.merkle_branch[b] + 32);
    root = dsha(pair);
  }
  uint8_t h[80];
  build_header(j, 0, h);
  EXPECT_EQ(hex(h + 36, 32), hex(root.data(), 32));
}

TEST(BuildHeader, ExtranonceTwoSize) {
  struct Case {
    int32_t en2_len;
    Bytes en2_in_coinbase;
  } cases[] = {
      {0, {0x01, 0x02, 0x03, 0x04}},  // 0 or less counts as 4
      {-1, {0x01, 0x02, 0x03, 0x04}},
      {1, {0x01}},
      {3, {0x01, 0x02, 0x03}},
  };
  for (const Case& c : cases) {
    Job j = base_job();
    j.en2_len = c.en2_len;
    Bytes coinbase = {0x01, 0x02, 0x03, 0xe1, 0xe2, 0xe3, 0xe4};
    for (uint8_t b : c.en2_in_coinbase) coinbase.push_back(b);
    coinbase.push_back(0xaa);
    coinbase.push_back(0xbb);
    uint8_t h[80];
    build_header(j, 0, h);
    EXPECT_EQ(hex(h + 36, 32), hex(dsha(coinbase).data(), 32)) << "en2_len " << c.en2_len;
  }
}

TEST(BuildHeader, EveryExtranonceSizePoolsUse) {
  // The coinbase carries exactly the sizes the pool gave: extranonce1 of 0 to
  // 16 bytes, and the extranonce2 counter in the low bytes (least significant
  // first, at most 8 of them) with zeros above, as many as the pool asked for.
  const uint64_t counter = 0x0807060504030201ull;
  struct Case {
    int32_t en1_len, en2_len;
    const char* en2_hex;  // written out by hand
  } cases[] = {
      {4, 1, "01"},
      {4, 4, "01020304"},
      {4, 8, "0102030405060708"},
      {4, 9, "010203040506070800"},
      {16, 16, "01020304050607080000000000000000"},
      {0, 8, "0102030405060708"},
      {8, 4, "01020304"},
  };
  for (const Case& c : cases) {
    Job j = base_job();
    j.en1_len = c.en1_len;
    for (int i = 0; i < 16; ++i) j.en1[i] = static_cast<uint8_t>(0xe1 + i);
    j.en2_len = c.en2_len;
    set_en2_counter(j, counter);
    Bytes coinbase = {0x01, 0x02, 0x03};
    for (int i = 0; i < c.en1_len; ++i) coinbase.push_back(static_cast<uint8_t>(0xe1 + i));
    const std::string en2 = c.en2_hex;
    for (size_t i = 0; i < en2.size(); i += 2) coinbase.push_back(static_cast<uint8_t>(std::stoi(en2.substr(i, 2), nullptr, 16)));
    coinbase.insert(coinbase.end(), {0xaa, 0xbb});
    uint8_t h[80];
    build_header(j, 0, h);
    EXPECT_EQ(hex(h + 36, 32), hex(dsha(coinbase).data(), 32))
        << "extranonce1 " << c.en1_len << " bytes, extranonce2 " << c.en2_len;
  }
}

TEST(BuildHeader, LargestCoinbaseIsAssembledWhole) {
  Job j = base_job();
  j.coinb1_len = j.coinb2_len = 1024;
  Bytes coinbase;
  for (int i = 0; i < 1024; ++i) coinbase.push_back(j.coinb1[i] = static_cast<uint8_t>(i * 7));
  coinbase.insert(coinbase.end(), {0xe1, 0xe2, 0xe3, 0xe4, 0x01, 0x02, 0x03, 0x04});
  for (int i = 0; i < 1024; ++i) coinbase.push_back(j.coinb2[i] = static_cast<uint8_t>(i * 13 + 5));
  ASSERT_EQ(coinbase.size(), 2056u);  // the usual 4 + 4 extranonce bytes
  uint8_t h[80];
  build_header(j, 0, h);
  EXPECT_EQ(hex(h + 36, 32), hex(dsha(coinbase).data(), 32));
}

TEST(BuildHeader, ExtranonceTwoChangesOnlyTheRootAndNonceOnlyTheLastFourBytes) {
  Job a = base_job(), b = base_job();
  b.en2[3] ^= 0x80;
  uint8_t ha[80], hb[80], hn[80];
  build_header(a, 7, ha);
  build_header(b, 7, hb);
  build_header(a, 8, hn);
  for (int i = 0; i < 80; ++i) {
    const bool in_root = i >= 36 && i < 68;
    if (!in_root) {
      EXPECT_EQ(ha[i], hb[i]) << "byte " << i << " changed with en2";
    }
    if (i < 76) {
      EXPECT_EQ(ha[i], hn[i]) << "byte " << i << " changed with the nonce";
    }
  }
  EXPECT_NE(hex(ha + 36, 32), hex(hb + 36, 32));
  EXPECT_NE(hex(ha + 76, 4), hex(hn + 76, 4));
}

TEST(SetupMidstate, EnginesAgreeOverSeveralJobs) {
  Job jobs[3] = {make_test_job(), base_job(), Job{}};
  jobs[1].merkle_count = 1;
  std::memset(jobs[1].merkle_branch[0], 0x5c, 32);
  for (const Job& job : jobs) {
    Worker w;
    ASSERT_EQ(worker_alloc_contexts(w), 1);
    ASSERT_EQ(setup_midstate(w, job), 1);
    ASSERT_EQ(setup_midstate(w, job), 1) << "priming twice replaces the first context";
    for (uint32_t nonce : {0u, 1u, 0xffffffffu, 0x1a2b3c4du}) {
      uint8_t h[80], ref[32], fast[32];
      build_header(job, nonce, h);
      ASSERT_EQ(dsha_evp(h, 80, ref), 1);
      ASSERT_EQ(dsha_fast(w, nonce, fast), 1);
      EXPECT_EQ(hex(fast, 32), hex(ref, 32)) << "job " << job.job_id << " nonce " << nonce;
    }
    worker_free_contexts(w);
  }
}

TEST(SetupMidstate, WorksOnARecordWithoutMidstate) {
  Worker w;
  w.md_work = nullptr;
  EXPECT_EQ(setup_midstate(w, make_test_job()), 1);
  EXPECT_NE(w.md_mid, nullptr);
  worker_free_contexts(w);
}

}  // namespace
}  // namespace mining
