#include "mining/sha256d.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "platform/threads.h"

namespace mining {

int g_fast_engine = 1;

namespace {

// OpenSSL 3 keeps a reference count on the fetched digest object, and every
// context copy or init adjusts it. Threads sharing one digest object fight
// over that one cache line (15 threads then hash slower than 3), so each
// thread fetches SHA-256 from a library context of its own, once.
struct ThreadDigest {
  OSSL_LIB_CTX* libctx = nullptr;
  EVP_MD* md = nullptr;
  ThreadDigest() {
    libctx = OSSL_LIB_CTX_new();
    if (libctx) md = EVP_MD_fetch(libctx, "SHA256", nullptr);
    if (!md) md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  }
  ~ThreadDigest() {
    EVP_MD_free(md);
    OSSL_LIB_CTX_free(libctx);
  }
  ThreadDigest(const ThreadDigest&) = delete;
  ThreadDigest& operator=(const ThreadDigest&) = delete;
};

}  // namespace

const EVP_MD* sha256_md() {
  // Only the pointer is thread-local; the digest is released when the thread
  // ends through the platform, not by a thread_local destructor (see
  // platform/threads.h for why).
  thread_local ThreadDigest* digest = nullptr;
  if (digest == nullptr) {
    digest = new ThreadDigest;
    platform::at_thread_exit([](void* d) { delete static_cast<ThreadDigest*>(d); }, digest);
  }
  return digest->md ? digest->md : EVP_sha256();
}

int sha256_evp(const uint8_t* data, size_t len, uint8_t out[32]) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (!ctx) return 0;
  const int ok = EVP_DigestInit_ex(ctx, sha256_md(), nullptr) == 1 &&
                 EVP_DigestUpdate(ctx, data, len) == 1 &&
                 EVP_DigestFinal_ex(ctx, out, nullptr) == 1;
  EVP_MD_CTX_free(ctx);
  return ok ? 1 : 0;
}

int dsha_evp(const uint8_t* data, size_t len, uint8_t out[32]) {
  uint8_t inner[32];
  if (!sha256_evp(data, len, inner)) return 0;
  return sha256_evp(inner, sizeof inner, out);
}

int dsha_fast(Worker& worker, uint32_t nonce, uint8_t out[32]) {
  const uint8_t le[4] = {static_cast<uint8_t>(nonce), static_cast<uint8_t>(nonce >> 8),
                         static_cast<uint8_t>(nonce >> 16), static_cast<uint8_t>(nonce >> 24)};
  uint8_t inner[32];
  if (EVP_MD_CTX_copy(worker.md_work, worker.md_mid) != 1) return 0;
  if (EVP_DigestUpdate(worker.md_work, le, sizeof le) != 1) return 0;
  if (EVP_DigestFinal_ex(worker.md_work, inner, nullptr) != 1) return 0;
  if (EVP_DigestInit_ex(worker.md_outer, sha256_md(), nullptr) != 1) return 0;
  if (EVP_DigestUpdate(worker.md_outer, inner, sizeof inner) != 1) return 0;
  return EVP_DigestFinal_ex(worker.md_outer, out, nullptr) == 1 ? 1 : 0;
}

int worker_alloc_contexts(Worker& worker) {
  worker.md_mid = EVP_MD_CTX_new();
  worker.md_work = EVP_MD_CTX_new();
  worker.md_outer = EVP_MD_CTX_new();
  if (worker.md_mid && worker.md_work && worker.md_outer) return 1;
  worker_free_contexts(worker);
  return 0;
}

void worker_free_contexts(Worker& worker) {
  EVP_MD_CTX_free(worker.md_mid);
  EVP_MD_CTX_free(worker.md_work);
  EVP_MD_CTX_free(worker.md_outer);
  worker.md_mid = worker.md_work = worker.md_outer = nullptr;
}

PrimeResult prime_midstate(Worker& worker, const uint8_t* prefix76) {
  EVP_MD_CTX_free(worker.md_mid);
  worker.md_mid = EVP_MD_CTX_new();
  if (!worker.md_mid) return PrimeResult::kAllocFailed;
  if (EVP_DigestInit_ex(worker.md_mid, sha256_md(), nullptr) != 1) return PrimeResult::kSetupFailed;
  if (EVP_DigestUpdate(worker.md_mid, prefix76, 76) != 1) return PrimeResult::kSetupFailed;
  return PrimeResult::kPrimed;
}

}  // namespace mining
