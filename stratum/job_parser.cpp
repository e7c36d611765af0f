// mining.notify -> Job. Runs on whichever thread calls it; a tree it parses
// itself is freed before it returns.
#include "stratum/job_parser.h"

#include <cstddef>
#include <cstring>

#include "mining/hex.h"
#include "stratum/json_reader.h"

namespace stratum {

namespace {

// Indices into the notify's params array.
enum NotifyParam {
  kJobId = 0,
  kPrevhash = 1,
  kCoinb1 = 2,
  kCoinb2 = 3,
  kBranches = 4,
  kVersion = 5,
  kNbits = 6,
  kNtime = 7,
  // Index 8, clean_jobs, is not read: every new job replaces the old one.
};

// The elements that must be strings for the notify to be read at all.
constexpr NotifyParam kStringParams[] = {kJobId, kPrevhash, kCoinb1, kCoinb2,
                                         kVersion, kNbits, kNtime};

constexpr int32_t kMaxCoinbasePart = 1024;  // bytes, the size of Job::coinb1/coinb2
constexpr int32_t kMaxBranches = 64;

// A coinbase half. An odd last digit is dropped; fewer than 2 digits, more
// than 1024 bytes or a non-hex digit make the job unusable. The length is
// recorded even when it is too large.
bool decode_coinbase_part(const char* hex, uint8_t* out, int32_t* out_len) {
  const size_t digits = std::strlen(hex);
  if (digits < 2) return false;
  // Strings are at most 4095 bytes, so this fits.
  const int32_t n = static_cast<int32_t>(digits / 2);
  *out_len = n;
  if (n > kMaxCoinbasePart) return false;
  return mining::from_hex(hex, out, static_cast<size_t>(n)) == 0;
}

// Exactly 64 hex digits in text order (prevhash and each merkle branch).
bool decode_hash(const JsonValue* v, uint8_t out[32]) {
  return v->type == J_STR && std::strlen(v->str) == 64 && mining::from_hex(v->str, out, 32) == 0;
}

// Copies at most n bytes of src, stopping at its terminator. The destination
// must hold n + 1 bytes and be zero already.
void copy_prefix(char* dst, const char* src, size_t n) {
  for (size_t i = 0; i < n && src[i] != '\0'; ++i) dst[i] = src[i];
}

// The job id is echoed back byte for byte in every share, so it must arrive
// whole and be plain text: 1 to 255 printable ASCII characters. A longer id
// could only be cut (every share would name a job that does not exist), and
// a NUL, a control character or a non-ASCII byte (a \u escape of a lone
// surrogate, say) could not be sent back as the pool wrote it.
bool usable_job_id(const JsonValue* id) {
  if (id->count < 1 || id->count > mining::kMaxJobId) return false;
  for (int32_t i = 0; i < id->count; ++i) {
    const unsigned char ch = static_cast<unsigned char>(id->str[i]);
    if (ch < 0x20 || ch > 0x7e) return false;
  }
  return true;
}

void fill_job(const JsonValue* params, mining::Job& job) {
  JsonValue* const* p = params->items;
  copy_prefix(job.job_id, p[kJobId]->str, sizeof job.job_id - 1);

  // From here a failed check only clears valid and the rest is still read,
  // except for an oversized branch list.
  job.valid = decode_hash(p[kPrevhash], job.prevhash) && usable_job_id(p[kJobId]) ? 1 : 0;
  if (!decode_coinbase_part(p[kCoinb1]->str, job.coinb1, &job.coinb1_len)) job.valid = 0;
  if (!decode_coinbase_part(p[kCoinb2]->str, job.coinb2, &job.coinb2_len)) job.valid = 0;

  // The branch list is optional: anything but an array means no branches.
  const JsonValue* branches = p[kBranches];
  if (branches->type == J_ARR) {
    if (branches->count > kMaxBranches) {
      job.valid = 0;
      return;
    }
    job.merkle_count = branches->count;
    for (int32_t i = 0; i < branches->count; ++i) {
      if (!decode_hash(branches->items[i], job.merkle_branch[i])) job.valid = 0;
    }
  }

  if (!mining::be32_from_hex(p[kVersion]->str, &job.version)) job.valid = 0;

  // ntime is a 32-bit header field and is echoed back in submissions: it
  // must be exactly 8 hex digits (a shorter one would be hashed as zero, a
  // longer one cut, and every share would be invalid).
  const char* ntime = p[kNtime]->str;
  if (std::strlen(ntime) != 8 || mining::from_hex(ntime, job.ntime, 4) != 0) job.valid = 0;
  copy_prefix(job.ntime_hex, ntime, sizeof job.ntime_hex - 1);

  if (!mining::be32_from_hex(p[kNbits]->str, &job.nbits)) job.valid = 0;
}

}  // namespace

int parse_notify_tree(const JsonValue* root, mining::Job& job) {
  job = mining::Job{};
  // Elements 0 to 7 must be present; the clean-jobs flag may be missing.
  const JsonValue* params = jobj(root, "params");
  bool usable = params && params->type == J_ARR && params->count > kNtime;
  if (usable) {
    for (NotifyParam i : kStringParams) {
      if (params->items[i]->type != J_STR) usable = false;
    }
  }
  // A notify of the wrong shape leaves every field zero.
  if (usable) fill_job(params, job);
  return job.valid;
}

int parse_notify_json(const char* text, uint32_t len, mining::Job& job) {
  return parse_notify_tree(json_parse_tree(text, len).get(), job);
}

}  // namespace stratum
