#include "mining/header.h"

#include <cstring>

#include "mining/bytes.h"
#include "mining/extranonce.h"
#include "mining/sha256d.h"

namespace mining {

void build_header(const Job& job, uint32_t nonce, uint8_t header[kHeaderSize]) {
  uint8_t coinbase[kMaxCoinbase];
  size_t n = 0;
  const size_t c1 = job.coinb1_len > 0 ? static_cast<size_t>(job.coinb1_len) : 0;
  const size_t c2 = job.coinb2_len > 0 ? static_cast<size_t>(job.coinb2_len) : 0;
  std::memcpy(coinbase + n, job.coinb1, c1 > 1024 ? 1024 : c1);
  n += c1 > 1024 ? 1024 : c1;
  const size_t en1 = job.en1_len < 0 ? 0 : static_cast<size_t>(job.en1_len > kMaxExtranonce ? kMaxExtranonce : job.en1_len);
  std::memcpy(coinbase + n, job.en1, en1);
  n += en1;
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

}  // namespace mining
