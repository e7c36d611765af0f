// libFuzzer target for the hex payload reader of the hashing probes: every
// input goes through read_hex_payload as a literal (a NUL-terminated copy), and
// every eighth input also as the contents of a file, bytes as they are. The
// result is checked against a plain model of the rules: blanks dropped, an
// even count of hex digits decoded, anything else refused. A literal ends at
// its terminator; a file is all its bytes, so a NUL byte in it is a bad digit.
// The reader explains each refusal on standard error; build_and_run.sh runs
// this target with -close_fd_mask=2, which discards that text while the
// fuzzer's and the sanitizers' reports still go out.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mining/hex.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string g_dir;
std::string g_file;

void remove_temp_files() {
  std::remove(g_file.c_str());
  rmdir(g_dir.c_str());
}

bool is_blank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// What the reader should produce for the `length` characters of `text`: true
// with the bytes, or false for a refusal.
bool model(const char* text, size_t length, std::string* bytes) {
  std::string digits;
  for (size_t i = 0; i < length; ++i)
    if (!is_blank(text[i])) digits.push_back(text[i]);
  if (digits.size() % 2 != 0) return false;
  bytes->clear();
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int hi = mining::hex_digit_value(digits[i]);
    const int lo = mining::hex_digit_value(digits[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes->push_back(static_cast<char>(hi * 16 + lo));
  }
  return true;
}

void check(int rc, const char* text, size_t length) {
  std::string expected;
  const bool ok = model(text, length, &expected);
  if (rc != 0 && rc != 2) __builtin_trap();
  if ((rc == 0) != ok) __builtin_trap();
  if (rc != 0) {
    if (mining::g_hexbuf != nullptr) __builtin_trap();  // a refusal keeps nothing
    return;
  }
  if (mining::g_hexbuf == nullptr || mining::g_hexlen != expected.size() ||
      std::memcmp(mining::g_hexbuf, expected.data(), expected.size()) != 0) {
    __builtin_trap();
  }
  std::free(mining::g_hexbuf);
  mining::g_hexbuf = nullptr;
  mining::g_hexlen = 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string templ = fuzz::make_temp_dir("hexpayload");
  g_dir = templ;
  g_file = g_dir + "/payload.hex";
  std::atexit(remove_temp_files);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly size + 1 bytes, so a read past the terminator is reported.
  char* literal = static_cast<char*>(std::malloc(size + 1));
  if (size > 0) std::memcpy(literal, data, size);
  literal[size] = '\0';
  check(mining::read_hex_payload(literal, 1), literal, std::strlen(literal));

  if (size % 8 == 0) {
    FILE* f = std::fopen(g_file.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    check(mining::read_hex_payload(g_file.c_str(), 0), reinterpret_cast<const char*>(data), size);
  }
  std::free(literal);
  return 0;
}
