// A plain portable SHA-256 (FIPS 180-4), the reference the kernels are
// checked against and the first-block compression of prepare_header. Kept
// apart from OpenSSL so that the kernels library stands alone. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mining::kernels {

// Rounds first .. last-1 of a compression on the working variables s (a..h),
// in place and without the final addition: w holds the message words.
void sha256_ref_rounds(uint32_t s[8], const uint32_t* w, int first, int last);

// One compression: state (a..h) absorbs one 64-byte block.
void sha256_ref_compress(uint32_t state[8], const uint8_t block[64]);

// SHA-256 and SHA-256d of len bytes into out (32 bytes, digest order).
void sha256_ref(const uint8_t* data, size_t len, uint8_t out[32]);
void sha256d_ref(const uint8_t* data, size_t len, uint8_t out[32]);

}  // namespace mining::kernels
