// One job as the pool hands it out, a plain record copied whole: the coinbase
// pieces, the merkle branches and the header fields of a mining.notify, plus
// the extranonce bytes that only a worker's private copy (or a probe job)
// carries.
#pragma once

#include <cstdint>

namespace mining {

// Pools use extranonces of up to 16 bytes each (8 is common for extranonce2).
inline constexpr int32_t kMaxExtranonce = 16;
// The longest job id a pool may send; it is echoed back byte for byte.
inline constexpr int32_t kMaxJobId = 255;

struct Job {
  char job_id[kMaxJobId + 1];     // NUL-terminated, 1..255 printable ASCII characters
  uint8_t prevhash[32];           // decoded in text order, not reversed
  uint8_t coinb1[1024];
  int32_t coinb1_len;
  uint8_t coinb2[1024];
  int32_t coinb2_len;
  uint8_t merkle_branch[64][32];  // each decoded in text order
  int32_t merkle_count;
  uint32_t version;               // 8 hex digits read big-endian
  uint8_t ntime[4];               // 8 hex digits in text order
  uint32_t nbits;                 // 8 hex digits read big-endian
  char ntime_hex[9];              // as received, echoed back in submissions
  uint8_t en1[kMaxExtranonce];
  int32_t en1_len = 4;            // bytes of en1 in use, 0..16 (probe jobs: 4 zero bytes)
  uint8_t en2[kMaxExtranonce];    // the first en2_len bytes are in use
  int32_t en2_len;                // 1..16; 0 or less counts as 4
  int32_t valid;                  // 1 when parsed completely and correctly
};

}  // namespace mining
