// libFuzzer target for the Stratum line readers: every input goes through
// json_parse, the member lookups the session makes on a parsed line, and
// parse_notify_json. libFuzzer hands over a heap block of exactly `size`
// bytes with no terminator, so AddressSanitizer reports any read past the
// length the readers were given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "mining/job.h"
#include "stratum/job_parser.h"
#include "stratum/json_reader.h"

namespace {

// Walks a tree the way the callers do (type first, then the value slot), so
// that a node with a wrong kind or a dangling slot shows up here.
size_t touch(const stratum::JsonValue* v) {
  if (!v) return 0;
  switch (v->type) {
    case stratum::J_STR:
      return std::strlen(v->str);
    case stratum::J_ARR: {
      size_t n = 0;
      for (int32_t i = 0; i < v->count; ++i) n += touch(v->items[i]);
      return n;
    }
    case stratum::J_OBJ: {
      size_t n = 0;
      for (int32_t i = 0; i < v->count; ++i) {
        n += std::strlen(v->pairs[i].key) + touch(v->pairs[i].val);
      }
      return n;
    }
    case stratum::J_NULL:
    case stratum::J_BOOL:
    case stratum::J_NUM:
      return 1;
  }
  __builtin_trap();  // a kind outside J_NULL..J_OBJ
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  const auto len = static_cast<uint32_t>(size);

  stratum::JsonValue* root = stratum::json_parse(text, len);
  if (root) {
    volatile size_t sink = touch(root);
    for (const char* name : {"id", "method", "params", "result", "error"}) {
      sink = sink + touch(stratum::jobj(root, name));
    }
    (void)sink;
    stratum::jfree(root);
  }

  mining::Job job;
  if (stratum::parse_notify_json(text, len, job) != job.valid) __builtin_trap();
  if (job.valid) {
    // A usable job must respect the record's bounds.
    if (job.coinb1_len < 1 || job.coinb1_len > 1024 || job.coinb2_len < 1 ||
        job.coinb2_len > 1024 || job.merkle_count < 0 || job.merkle_count > 64 ||
        job.job_id[mining::kMaxJobId] != '\0' || job.job_id[0] == '\0' || job.ntime_hex[8] != '\0') {
      __builtin_trap();
    }
  }
  return 0;
}
