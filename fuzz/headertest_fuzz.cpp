// libFuzzer target for the per-line work of --header-test: the input is cut
// into the pieces the probe reads with fgets (up to and including a line
// feed, at most 511 bytes) and each piece goes through header_test_line with
// the probe's own "fast" engine, then with every other engine this CPU runs
// (each supported kernel, and the EVP midstate engine). What the probe prints
// is captured in a temporary file and checked after every input: one line per
// piece that is 160 hex digits once blanks are dropped, and on each line the
// engine's digest equal to the reference digest.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mining/engine.h"
#include "mining/hex.h"
#include "mining/kernels/kernel.h"
#include "mining/probes.h"
#include "mining/worker.h"
#include "fuzz/fuzz_support.h"

namespace {

// The probe reads into a 512-byte buffer with fgets.
constexpr size_t kPiece = 511;

struct Engine {
  mining::Worker worker;
  std::unique_ptr<mining::HashEngine> engine;
  mining::HashEngine::Kind kind;
};

std::vector<std::unique_ptr<Engine>>* g_engines;
std::string g_dir;
std::string g_out;

void remove_temp_files() {
  std::remove(g_out.c_str());
  rmdir(g_dir.c_str());
}

void add_engine(const mining::EngineChoice& choice) {
  auto e = std::make_unique<Engine>();
  e->kind = choice.kernel ? mining::HashEngine::Kind::kKernel : mining::HashEngine::Kind::kMidstate;
  e->engine = std::make_unique<mining::HashEngine>(e->worker, choice);
  if (e->engine->kind() != e->kind) std::abort();  // no EVP contexts: nothing to test
  g_engines->push_back(std::move(e));
}

bool is_blank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// True when the probe must hash this piece (text up to its first NUL).
bool is_header_line(const char* piece) {
  size_t digits = 0;
  for (const char* p = piece; *p; ++p) {
    if (is_blank(*p)) continue;
    if (mining::hex_digit_value(*p) < 0) return false;
    ++digits;
  }
  return digits == 160;
}

// Reads back what the probe printed since the last call, checks it, and
// empties the capture file.
void check_output(size_t expected_lines) {
  if (std::fflush(stdout) != 0 || std::fseek(stdout, 0, SEEK_SET) != 0) std::abort();
  char line[256];
  size_t lines = 0;
  while (std::fgets(line, sizeof line, stdout)) {
    // "fast=" 64 digits " ref=" 64 digits "\n"
    if (std::strlen(line) != 5 + 64 + 5 + 64 + 1 || std::strncmp(line, "fast=", 5) != 0 ||
        std::strncmp(line + 69, " ref=", 5) != 0 || std::memcmp(line + 5, line + 74, 64) != 0) {
      __builtin_trap();
    }
    ++lines;
  }
  if (lines != expected_lines) __builtin_trap();
  std::rewind(stdout);
  if (ftruncate(fileno(stdout), 0) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string templ = fuzz::make_temp_dir("headertest");
  g_dir = templ;
  g_out = g_dir + "/stdout.txt";
  if (!std::freopen(g_out.c_str(), "w+", stdout)) std::abort();
  std::atexit(remove_temp_files);

  g_engines = new std::vector<std::unique_ptr<Engine>>;
  mining::EngineChoice choice;
  mining::choose_engine("fast", &choice);
  add_engine(choice);
  for (const mining::kernels::Kernel* k : mining::kernels::compiled_kernels()) {
    if (k == choice.kernel) continue;
    mining::EngineChoice other;
    if (mining::choose_engine(k->name, &other) == mining::ChoiceStatus::kOk) add_engine(other);
  }
  if (choice.kernel) add_engine({mining::EngineKind::kMidstate, nullptr});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  size_t expected = 0;
  size_t pos = 0;
  while (pos < size) {
    const size_t take = fuzz::fgets_piece(text, size, pos, kPiece);
    // Exactly the piece and its terminator, so a read past it is reported.
    char* piece = static_cast<char*>(std::malloc(take + 1));
    std::memcpy(piece, text + pos, take);
    piece[take] = '\0';
    const bool header = is_header_line(piece);
    for (auto& e : *g_engines) {
      std::memcpy(piece, text + pos, take);  // the probe strips the piece in place
      piece[take] = '\0';
      size_t count = 0;
      if (mining::header_test_line(*e->engine, e->kind, piece, &count) != 0) __builtin_trap();
      if (count != (header ? 1u : 0u)) __builtin_trap();
      expected += count;
    }
    std::free(piece);
    pos += take;
  }
  check_output(expected);
  return 0;
}
