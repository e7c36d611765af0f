#include "mining/test_job.h"

#include <cstring>

#include "mining/hex.h"

namespace mining {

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
