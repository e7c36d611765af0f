// The portable kernel: one nonce at a time in plain C++, for any CPU and
// compiler, with the same precomputation and early stop as the SIMD ones.
#include "mining/kernels/scan_functions.h"
#include "mining/kernels/sha256d_lanes.h"

namespace mining::kernels {
namespace {

struct ScalarLane {
  using T = uint32_t;
  static constexpr uint32_t kLanes = kScalarLanes;
  static T splat(uint32_t x) { return x; }
  static T nonce_words(uint32_t first) { return byte_swap(first); }
  static void store(uint32_t* out, T x) { out[0] = x; }
};

}  // namespace

uint32_t scan_scalar(const PreparedHeader& h, uint32_t first, uint32_t count, uint32_t max_word7,
                     uint32_t* hits) {
  return LaneScan<ScalarLane>::scan(h, first, count, max_word7, hits);
}

}  // namespace mining::kernels
