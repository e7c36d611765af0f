#include "mining/version_rolling.h"

#include <bit>

namespace mining {

std::atomic<uint32_t> g_version_mask{0};

uint64_t version_steps(uint32_t job_version, uint32_t mask) {
  return uint64_t{1} << std::popcount(mask & ~job_version);
}

uint32_t rolled_version(uint32_t job_version, uint32_t mask, uint64_t step) {
  uint32_t free = mask & ~job_version;
  uint32_t out = job_version;
  while (free != 0 && step != 0) {
    const uint32_t low = free & (~free + 1);  // the lowest free bit
    if (step & 1) out |= low;
    step >>= 1;
    free &= free - 1;
  }
  return out;
}

}  // namespace mining
