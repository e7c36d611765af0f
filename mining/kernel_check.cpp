// --kernel-check: every scanning kernel this CPU runs against the reference
// engine, over random headers, the ends of the nonce range and planted hits
// in every lane position.
#include <cstdio>
#include <cstring>
#include <vector>

#include "mining/engine.h"
#include "mining/bytes.h"
#include "mining/kernels/kernel.h"
#include "mining/probes.h"
#include "mining/sha256d.h"

namespace mining {

namespace {

constexpr int kRandomHeaders = 48;

struct Range {
  uint32_t first, count;
};

uint32_t next_random(uint32_t& state) {
  state = state * 1103515245u + 12345u;
  return state;
}

uint32_t reference_word7(const uint8_t header76[80], uint32_t nonce) {
  uint8_t h[80], d[32];
  std::memcpy(h, header76, 76);
  put_le32(h + 76, nonce);
  dsha_evp(h, sizeof h, d);
  return kernels::digest_word7(d);
}

// One range of one header under several limits; false at the first difference.
bool range_matches(const kernels::Kernel& k, const uint8_t header[80], const kernels::PreparedHeader& p,
                   Range r) {
  std::vector<uint32_t> words(r.count);
  for (uint32_t i = 0; i < r.count; ++i) words[i] = reference_word7(header, r.first + i);
  // Every nonce, none (almost always), and the word of nonces planted in each
  // lane position of the first and last groups.
  std::vector<uint32_t> limits = {0xFFFFFFFFu, 0u};
  for (uint32_t i = 0; i < r.count; ++i)
    if (i < static_cast<uint32_t>(k.lanes) || i + k.lanes >= r.count) limits.push_back(words[i]);
  uint32_t got[kernels::kMaxBatch];
  for (uint32_t limit : limits) {
    const uint32_t n = k.scan(p, r.first, r.count, limit, got);
    uint32_t want = 0;
    for (uint32_t i = 0; i < r.count; ++i) {
      if (words[i] > limit) continue;
      if (want >= n || got[want] != r.first + i) return false;
      ++want;
    }
    if (want != n) return false;
  }
  return true;
}

bool kernel_matches(const kernels::Kernel& k) {
  uint32_t seed = 0x6b65726e;  // "kern"
  for (int h = 0; h < kRandomHeaders + 1; ++h) {
    uint8_t header[80] = {};
    if (h > 0)
      for (uint8_t& b : header) b = static_cast<uint8_t>(next_random(seed) >> 24);
    kernels::PreparedHeader p;
    kernels::prepare_header(header, &p);
    const uint32_t count = 1 + next_random(seed) % kernels::kMaxBatch;
    const uint32_t first = next_random(seed);
    const Range ranges[] = {{0, kernels::kMaxBatch},
                            {0xFFFFFFFFu - kernels::kMaxBatch + 1, kernels::kMaxBatch},
                            {0xFFFFFFFFu, 1},
                            {first > 0xFFFFFFFFu - count + 1 ? 0xFFFFFFFFu - count + 1 : first, count}};
    for (Range r : ranges)
      if (!range_matches(k, header, p, r)) return false;
  }
  return true;
}

}  // namespace

int run_kernel_check(const char*) {
  bool ok = true;
  for (const kernels::Kernel* k : kernels::compiled_kernels()) {
    if (!k->supported()) continue;
    const bool match = kernel_matches(*k);
    ok = ok && match;
    std::printf("kernel %s lanes=%d %s\n", k->name, k->lanes, match ? "MATCH" : "MISMATCH");
  }
  std::printf("kernel-check %s\n", ok ? "OK" : "FAILED");
  return ok ? 0 : 1;
}

}  // namespace mining
