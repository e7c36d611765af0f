// Sleeping and the clocks on Windows: Sleep in milliseconds, the
// performance counter for the monotonic clock.
#include "platform/clock.h"

#include <windows.h>

#include <ctime>

namespace platform {

namespace {

int64_t counter_frequency() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);  // never fails on Windows XP and later
    return static_cast<int64_t>(f.QuadPart);
  }();
  return frequency;
}

}  // namespace

// Sleep counts whole milliseconds: a shorter wait becomes one millisecond,
// never zero (which would only yield and turn a polling loop into a spin).
void sleep_us(unsigned us) { Sleep(static_cast<DWORD>((us + 999u) / 1000u)); }

void sleep_ms(unsigned ms) { Sleep(static_cast<DWORD>(ms)); }

int64_t now_seconds() { return static_cast<int64_t>(std::time(nullptr)); }

int64_t now_unix_ms() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  // 100 ns steps since 1601-01-01; the Unix epoch is 11644473600 s later.
  const int64_t ticks = (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return ticks / 10000 - 11644473600000LL;
}

int64_t steady_ns() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const int64_t frequency = counter_frequency();
  // Whole seconds and the remainder apart, so the product cannot overflow.
  const int64_t seconds = now.QuadPart / frequency;
  const int64_t rest = now.QuadPart % frequency;
  return seconds * 1000000000 + rest * 1000000000 / frequency;
}

int64_t steady_ms() { return steady_ns() / 1000000; }

}  // namespace platform
