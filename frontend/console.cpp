#include "frontend/console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "mining/workers.h"
#include "stratum/network.h"
#include "stratum/session.h"

namespace frontend {

void handle_control_line(const char* line) {
  if (line[0] == '\0') return;
  if (strcasecmp(line, "PAUSE") == 0) {
    mining::g_paused.exchange(1);
    std::fprintf(stderr, "[ctrl] paused (hashing stopped, connection kept alive)\n");
  } else if (strcasecmp(line, "RESUME") == 0) {
    mining::g_paused.exchange(0);
    std::fprintf(stderr, "[ctrl] resumed\n");
  } else if (strcasecmp(line, "STOP") == 0) {
    std::fprintf(stderr, "[ctrl] stop requested\n");
    stratum::g_stop.store(1);
  } else if (strcasecmp(line, "RESTART") == 0) {
    std::fprintf(stderr, "[ctrl] restarting connection\n");
    stratum::g_restart_req.exchange(1);
  } else if (strncasecmp(line, "THREADS ", 8) == 0) {
    const int n = std::atoi(line + 8);
    if (n >= 1 && n <= 256) {
      stratum::g_want_threads.exchange(n);
      std::fprintf(stderr, "[ctrl] thread count change requested -> %d\n", n);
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
