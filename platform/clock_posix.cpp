#include "platform/clock.h"

#include <cerrno>
#include <ctime>

namespace platform {

void sleep_us(unsigned us) {
  timespec ts{static_cast<time_t>(us / 1000000u), static_cast<long>(us % 1000000u) * 1000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void sleep_ms(unsigned ms) { sleep_us(ms * 1000u); }

int64_t now_seconds() { return static_cast<int64_t>(std::time(nullptr)); }

int64_t now_unix_ms() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t steady_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t steady_ms() { return steady_ns() / 1000000; }

}  // namespace platform
