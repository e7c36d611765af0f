// libFuzzer target for the control console: the input is cut into the pieces
// the console's reader takes from standard input (up to and including a line
// feed, at most 255 bytes), each loses its trailing CR/LF run the same way and
// goes through handle_control_line in a heap block of exactly its length
// plus the terminator. The
// flags a command sets are checked against their ranges, then cleared, so
// every piece starts from an idle console.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frontend/console.h"
#include "mining/workers.h"
#include "stratum/network.h"
#include "stratum/session.h"
#include "fuzz/fuzz_support.h"

namespace {

// The console reads into a 256-byte buffer with fgets.
constexpr size_t kPiece = 255;

void check_and_clear_flags() {
  const int32_t paused = mining::g_paused.exchange(0);
  const int32_t stop = stratum::g_stop.exchange(0);
  const int32_t restart = stratum::g_restart_req.exchange(0);
  const int32_t threads = stratum::g_want_threads.exchange(0);
  if (paused != 0 && paused != 1) __builtin_trap();
  if (stop != 0 && stop != 1) __builtin_trap();
  if (restart != 0 && restart != 1) __builtin_trap();
  if (threads != 0 && (threads < 1 || threads > 256)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  size_t pos = 0;
  while (pos < size) {
    const size_t take = fuzz::fgets_piece(text, size, pos, kPiece);
    // fgets keeps a NUL byte in the piece; the console then sees the text
    // before it, as strlen does here.
    char piece[kPiece + 1];
    std::memcpy(piece, text + pos, take);
    piece[take] = '\0';
    size_t n = std::strlen(piece);
    while (n > 0 && (piece[n - 1] == '\n' || piece[n - 1] == '\r')) piece[--n] = '\0';
    char* line = static_cast<char*>(std::malloc(n + 1));
    std::memcpy(line, piece, n + 1);
    frontend::handle_control_line(line);
    std::free(line);
    check_and_clear_flags();
    pos += take;
  }
  return 0;
}
