// --json-fuzz-file: runs a corpus of arbitrary inputs through the JSON reader
// and the notify parser, to show that neither crashes nor hangs on them. Main
// thread only, before any session exists.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "mining/job.h"
#include "platform/paths.h"
#include "stratum/job_parser.h"
#include "stratum/json_reader.h"
#include "stratum/probes.h"

namespace stratum {

namespace {
// A larger length is taken as a damaged corpus, not as a case to allocate.
constexpr uint32_t kMaxCaseBytes = 67108864;  // 64 MiB
}  // namespace

int run_json_fuzz_file(const char* path) {
  FILE* f = platform::open_file(path, "rb");
  if (!f) {
    std::fprintf(stderr, "json-fuzz: cannot open %s\n", path);
    return 1;
  }
  long cases = 0;
  for (;;) {
    // Fewer than 4 bytes left, the normal end of the file included, ends it.
    unsigned char prefix[4];
    if (std::fread(prefix, 1, 4, f) != 4) break;
    const uint32_t len = uint32_t{prefix[0]} | (uint32_t{prefix[1]} << 8) |
                         (uint32_t{prefix[2]} << 16) | (uint32_t{prefix[3]} << 24);
    if (len > kMaxCaseBytes) {
      std::fprintf(stderr, "json-fuzz: bogus length %u at case %ld, stopping file\n", len, cases);
      break;
    }
    char* buf = static_cast<char*>(std::malloc(static_cast<size_t>(len) + 1));
    if (!buf) {
      std::fprintf(stderr, "json-fuzz: alloc fail len=%u at case %ld\n", len, cases);
      break;
    }
    if (std::fread(buf, 1, len, f) != len) {
      std::free(buf);
      std::fprintf(stderr, "json-fuzz: truncated corpus at case %ld\n", cases);
      break;
    }
    buf[len] = '\0';
    // The case line must be out before the parsers run, so that a crash is
    // pinned to its case.
    std::fprintf(stderr, "[json-fuzz] case %ld len=%u\n", cases, len);
    std::fflush(stderr);
    json_parse_tree(buf, len).reset();  // parsed and freed
    mining::Job scratch;
    parse_notify_json(buf, len, scratch);
    std::free(buf);
    ++cases;
  }
  std::fclose(f);
  std::fprintf(stderr, "[json-fuzz] done: %ld cases processed, no crash/hang\n", cases);
  return 0;
}

}  // namespace stratum
