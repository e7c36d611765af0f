#include "mining/header.h"

#include <cstring>

#include "mining/hex.h"
#include "mining/sha256d.h"

namespace mining {

std::atomic<uint32_t> g_en1b{0};
std::atomic<int32_t> g_en2_len{4};

void store_en1b(const uint8_t en1[4]) {
  uint32_t v;
  std::memcpy(&v, en1, 4);
  g_en1b.store(v, std::memory_order_relaxed);
}

void load_en1b(uint8_t en1[4]) {
  const uint32_t v = g_en1b.load(std::memory_order_relaxed);
  std::memcpy(en1, &v, 4);
}

void build_header(const Job& job, uint32_t nonce, uint8_t header[kHeaderSize]) {
  uint8_t coinbase[kMaxCoinbase];
  size_t n = 0;
  const size_t c1 = job.coinb1_len > 0 ? static_cast<size_t>(job.coinb1_len) : 0;
  const size_t c2 = job.coinb2_len > 0 ? static_cast<size_t>(job.coinb2_len) : 0;
  std::memcpy(coinbase + n, job.coinb1, c1 > 1024 ? 1024 : c1);
  n += c1 > 1024 ? 1024 : c1;
  std::memcpy(coinbase + n, job.en1, 4);
  n += 4;
  const size_t en2 = static_cast<size_t>(effective_en2_len(job.en2_len));
  std::memcpy(coinbase + n, job.en2, en2);
  n += en2;
  std::memcpy(coinbase + n, job.coinb2, c2 > 1024 ? 1024 : c2);
  n += c2 > 1024 ? 1024 : c2;

  uint8_t root[32];
  dsha_evp(coinbase, n, root);
  const int branches = job.merkle_count < 0 ? 0 : (job.merkle_count > 64 ? 64 : job.merkle_count);
  for (int i = 0; i < branches; ++i) {
    uint8_t pair[64];
    std::memcpy(pair, root, 32);
    std::memcpy(pair + 32, job.merkle_branch[i], 32);
    dsha_evp(pair, sizeof pair, root);
  }

  put_le32(header, job.version);
  for (int k = 0; k < 8; ++k)
    for (int j = 0; j < 4; ++j) header[4 + 4 * k + j] = job.prevhash[4 * k + 3 - j];
  std::memcpy(header + 36, root, 32);
  for (int j = 0; j < 4; ++j) header[68 + j] = job.ntime[3 - j];
  put_le32(header + 72, job.nbits);
  put_le32(header + 76, nonce);
}

int setup_midstate(Worker& worker, const Job& job) {
  uint8_t header[kHeaderSize];
  build_header(job, 0, header);
  return prime_midstate(worker, header) == PrimeResult::kPrimed ? 1 : 0;
}

Job make_test_job() {
  Job job{};
  std::strcpy(job.job_id, "ec");
  job.valid = 1;
  from_hex("8e54dd18b404a2cc591f105d736612e283173725cf41e19032f945fc4e883de7", job.prevhash, 32);
  static const char coinb1[] =
      "01000000010000000000000000000000000000000000000000000000000000000000000000ffffffff1352";
  static const char coinb2[] =
      "2f566f726e4d696e652fffffffff0200f2052a01000000160014ddf9d03b03ab93e9f0768d434825656f141275ad"
      "0000000000000000266a24aa21a9ede2f61c3f71d1defd3fa999dfa36953755c690689799962b48bebd836974e8cf9"
      "00000000";
  job.coinb1_len = static_cast<int32_t>((sizeof coinb1 - 1) / 2);
  job.coinb2_len = static_cast<int32_t>((sizeof coinb2 - 1) / 2);
  from_hex(coinb1, job.coinb1, static_cast<size_t>(job.coinb1_len));
  from_hex(coinb2, job.coinb2, static_cast<size_t>(job.coinb2_len));
  job.version = 1;
  const uint8_t ntime[4] = {0x52, 0x1f, 0x0c, 0x6b};
  std::memcpy(job.ntime, ntime, 4);
  job.nbits = 0x207fffff;
  std::strcpy(job.ntime_hex, "6b0cfb17");
  return job;
}

}  // namespace mining
