// --selftest, --test-hex/--test-dsha/--test-hexfile/--test-dshafile and
// --header-test: the hashing engines exercised from the command line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mining/engine.h"
#include "mining/hex.h"
#include "mining/probes.h"
#include "mining/sha256d.h"
#include "mining/targets.h"

namespace mining {

namespace {

using HashFn = int (*)(const uint8_t*, size_t, uint8_t*);

int hash_payload(const char* src, int is_literal, HashFn hash) {
  if (read_hex_payload(src, is_literal) != 0) return 2;
  uint8_t digest[32];
  if (hash(g_hexbuf, g_hexlen, digest)) {
    char hex[65];
    to_hex(digest, hex);
    std::printf("%s\n", hex);
  }
  std::free(g_hexbuf);
  g_hexbuf = nullptr;
  g_hexlen = 0;
  return 0;
}

}  // namespace

int run_selftest(const char*) {
  struct Vector {
    const char* label;
    const char* input;
    const char* expected;
  };
  static const Vector vectors[] = {
      {"sha256(abc)", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"sha256(empty)", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
  };
  int ok = 1;
  char hex[65];
  for (const Vector& v : vectors) {
    uint8_t digest[32] = {};
    sha256_evp(reinterpret_cast<const uint8_t*>(v.input), std::strlen(v.input), digest);
    to_hex(digest, hex);
    if (std::strcmp(hex, v.expected) != 0) {
      std::printf("%s WRONG: %s\n", v.label, hex);
      ok = 0;
    }
  }

  const uint8_t zeros[80] = {};
  Digest digest{};
  dsha_evp(zeros, sizeof zeros, digest.data());
  u256 loose;
  target_from_diff(loose, 0.00390625);
  to_hex(digest.data(), hex);
  std::printf("dsha(80 zero header bytes) = %s  (loose-target-pass=%d)\n", hex,
              target_le(digest, loose));

  std::printf("selftest %s\n", ok ? "OK" : "FAILED");
  return ok ? 0 : 1;
}

int run_test_hex(const char* hex) { return hash_payload(hex, 1, sha256_evp); }
int run_test_dsha(const char* hex) { return hash_payload(hex, 1, dsha_evp); }
int run_test_hexfile(const char* path) { return hash_payload(path, 0, sha256_evp); }
int run_test_dshafile(const char* path) { return hash_payload(path, 0, dsha_evp); }

int header_test_line(HashEngine& engine, HashEngine::Kind fast_kind, char* line, size_t* count) {
  uint8_t header[80];
  if (remove_blanks(line, std::strlen(line)) != 160 || from_hex(line, header, 80) != 0) return 0;
  const uint32_t nonce = static_cast<uint32_t>(header[76]) | (static_cast<uint32_t>(header[77]) << 8) |
                         (static_cast<uint32_t>(header[78]) << 16) |
                         (static_cast<uint32_t>(header[79]) << 24);
  engine.prime_header(header);
  if (engine.kind() != fast_kind) {
    std::fprintf(stderr, "header-test: midstate setup failed\n");
    return 1;
  }
  uint8_t fast[32], inner[32], ref[32];
  if (!engine.digest(nonce, fast)) {
    std::fprintf(stderr, "header-test: fast path failed\n");
    return 1;
  }
  if (!sha256_evp(header, 80, inner) || !sha256_evp(inner, 32, ref)) {
    std::fprintf(stderr, "header-test: ref path failed\n");
    return 1;
  }
  char fast_hex[65], ref_hex[65];
  to_hex(fast, fast_hex);
  to_hex(ref, ref_hex);
  std::printf("fast=%s ref=%s\n", fast_hex, ref_hex);
  ++*count;
  return 0;
}

int run_header_test(const char*) {
  // "fast" is the engine the workers use by default: the best kernel this CPU
  // runs, else the EVP midstate engine.
  EngineChoice choice;
  choose_engine("fast", &choice);
  const HashEngine::Kind fast_kind = choice.kind;
  Worker worker;
  HashEngine engine(worker, choice);
  if (engine.kind() != fast_kind) {
    std::fprintf(stderr, "header-test: EVP alloc failed\n");
    return 1;
  }
  size_t count = 0;
  char line[512];
  while (std::fgets(line, sizeof line, stdin)) {
    const int status = header_test_line(engine, fast_kind, line, &count);
    if (status != 0) return status;
  }
  std::fprintf(stderr, "header-test: %zu headers\n", count);
  return 0;
}

}  // namespace mining
