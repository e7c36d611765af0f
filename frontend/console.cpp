#include "frontend/console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/numbers.h"
#include "mining/workers.h"
#include "stratum/events.h"
#include "stratum/network.h"
#include "stratum/session.h"

namespace frontend {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive comparison of ASCII letters; other bytes compare exactly.
bool same_ignoring_case(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    if (a[i] == '\0') return true;
  }
  return true;
}

bool is_command(const char* line, const char* word) {
  return same_ignoring_case(line, word, std::strlen(word) + 1);
}

}  // namespace

void handle_control_line(const char* line) {
  if (line[0] == '\0') return;
  if (is_command(line, "PAUSE")) {
    mining::g_paused.exchange(1);
    std::fprintf(stderr, "[ctrl] paused (hashing stopped, connection kept alive)\n");
    stratum::g_fleet.events.add("pause", "hashing paused");
  } else if (is_command(line, "RESUME")) {
    mining::g_paused.exchange(0);
    std::fprintf(stderr, "[ctrl] resumed\n");
    stratum::g_fleet.events.add("resume", "hashing resumed");
  } else if (is_command(line, "STOP")) {
    std::fprintf(stderr, "[ctrl] stop requested\n");
    stratum::g_stop.store(1);
  } else if (is_command(line, "RESTART")) {
    std::fprintf(stderr, "[ctrl] restarting connection\n");
    stratum::g_restart_req.exchange(1);
  } else if (same_ignoring_case(line, "THREADS ", 8)) {
    const int n = decimal_int(line + 8);
    if (n >= 1 && n <= 256) {
      stratum::g_want_threads.exchange(n);
      std::fprintf(stderr, "[ctrl] thread count change requested -> %d\n", n);
      stratum::g_fleet.events.add("threads", "thread count -> " + std::to_string(n));
    }
  } else {
    std::fprintf(stderr, "[ctrl] unrecognized command: %s\n", line);
  }
}

void ctrl_reader_fn() {
  char line[256];
  while (std::fgets(line, sizeof line, stdin)) {
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
    handle_control_line(line);
  }
}

}  // namespace frontend
