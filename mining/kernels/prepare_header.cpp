// The per-header precomputation every kernel starts from. Runs once per
// header prefix (a new job or extranonce), so it is plain scalar code.
#include <cstring>

#include "mining/kernels/kernel.h"
#include "mining/kernels/sha256_constants.h"
#include "mining/kernels/sha256_ref.h"

namespace mining::kernels {

void prepare_header(const uint8_t header[80], PreparedHeader* out) {
  PreparedHeader p{};
  std::memcpy(p.midstate, kIV, sizeof kIV);
  sha256_ref_compress(p.midstate, header);

  const uint32_t w0 = load_be32(header + 64);
  const uint32_t w1 = load_be32(header + 68);
  const uint32_t w2 = load_be32(header + 72);
  p.words[0] = w0;
  p.words[1] = w1;
  p.words[2] = w2;

  // Second-block rounds 0..3 with W3 taken as 0.
  const uint32_t w[4] = {w0, w1, w2, 0};
  std::memcpy(p.state3, p.midstate, sizeof p.state3);
  sha256_ref_rounds(p.state3, w, 0, 4);

  // W[t] = sigma1(W[t-2]) + W[t-7] + sigma0(W[t-15]) + W[t-16], with W4 the
  // padding bit, W5..W14 zero and W15 the bit length.
  p.w16 = sigma0(w1) + w0;
  p.w17 = sigma1(kHeaderBits) + sigma0(w2) + w1;
  p.w18_part = sigma1(p.w16) + w2;
  p.w19_part = sigma1(p.w17) + sigma0(kHeaderPad);
  p.w31_part = sigma0(p.w16) + kHeaderBits;
  p.w32_part = sigma0(p.w17) + p.w16;
  *out = p;
}

}  // namespace mining::kernels
