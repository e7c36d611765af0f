// The two SHA-256d engines agree byte for byte.
#include "mining/sha256d.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "mining/hex.h"

namespace mining {
namespace {

std::string hex32(const uint8_t* d) {
  char out[65];
  to_hex(d, out);
  return out;
}

std::array<uint8_t, 80> sample_header(uint8_t seed) {
  std::array<uint8_t, 80> h{};
  uint32_t x = 0x9e3779b9u ^ seed;
  for (auto& b : h) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(x >> 24);
  }
  return h;
}

void put_nonce(std::array<uint8_t, 80>& h, uint32_t nonce) {
  for (int i = 0; i < 4; ++i) h[76 + i] = static_cast<uint8_t>(nonce >> (8 * i));
}

TEST(Sha256Evp, KnownAnswers) {
  uint8_t d[32];
  ASSERT_EQ(sha256_evp(reinterpret_cast<const uint8_t*>("abc"), 3, d), 1);
  EXPECT_EQ(hex32(d), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  ASSERT_EQ(sha256_evp(nullptr, 0, d), 1);
  EXPECT_EQ(hex32(d), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  const uint8_t zeros[80] = {};
  ASSERT_EQ(dsha_evp(zeros, 80, d), 1);
  EXPECT_EQ(hex32(d), "4be7570e8f70eb093640c8468274ba759745a7aa2b7d25ab1e0421b259845014");
}

TEST(Engines, MidstateEngineEqualsReferenceForEveryNonceClass) {
  for (uint8_t seed : {0, 1, 2}) {
    auto header = sample_header(seed);
    Worker w;
    ASSERT_EQ(worker_alloc_contexts(w), 1);
    ASSERT_EQ(prime_midstate(w, header.data()), PrimeResult::kPrimed);
    for (uint32_t nonce : {0u, 1u, 0xffffffffu, 0x1a2b3c4du}) {
      put_nonce(header, nonce);
      uint8_t ref[32], fast[32];
      ASSERT_EQ(dsha_evp(header.data(), 80, ref), 1);
      ASSERT_EQ(dsha_fast(w, nonce, fast), 1);
      EXPECT_EQ(hex32(fast), hex32(ref)) << "seed " << int(seed) << " nonce " << nonce;
    }
    worker_free_contexts(w);
    EXPECT_EQ(w.md_mid, nullptr);
  }
}

TEST(Engines, RepriminingReplacesThePrefix) {
  auto a = sample_header(7), b = sample_header(8);
  Worker w;
  ASSERT_EQ(worker_alloc_contexts(w), 1);
  ASSERT_EQ(prime_midstate(w, a.data()), PrimeResult::kPrimed);
  ASSERT_EQ(prime_midstate(w, b.data()), PrimeResult::kPrimed);
  put_nonce(b, 42);
  uint8_t ref[32], fast[32];
  ASSERT_EQ(dsha_evp(b.data(), 80, ref), 1);
  ASSERT_EQ(dsha_fast(w, 42, fast), 1);
  EXPECT_EQ(hex32(fast), hex32(ref));
  worker_free_contexts(w);
}

}  // namespace
}  // namespace mining
