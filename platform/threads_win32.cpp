#include "platform/threads.h"

#include <windows.h>

#include <process.h>

#include "platform/thread_exit.h"

namespace platform {

namespace {

// Fiber-local storage's callback runs when a thread ends, with the value the
// thread stored, before the runtime's own per-thread storage goes away.
void NTAPI on_thread_end(void* head) { thread_exit::run_exit_calls(head); }

DWORD exit_calls_index() {
  static const DWORD index = FlsAlloc(on_thread_end);
  return index;
}

}  // namespace

void* thread_exit::head() {
  const DWORD index = exit_calls_index();
  return index == FLS_OUT_OF_INDEXES ? nullptr : FlsGetValue(index);
}

bool thread_exit::set_head(Call* head) {
  const DWORD index = exit_calls_index();
  return index != FLS_OUT_OF_INDEXES && FlsSetValue(index, head) != 0;
}

namespace {

struct DetachedStart {
  void (*fn)(void*);
  void* arg;
};

unsigned __stdcall run_detached(void* start) {
  const DetachedStart s = *static_cast<DetachedStart*>(start);
  delete static_cast<DetachedStart*>(start);
  s.fn(s.arg);
  return 0;
}

}  // namespace

// A thread of the system's own, started by the C runtime's call so that the
// runtime's per-thread state is set up and released with it; its handle is
// closed at once, which is all detaching takes here. The threads library
// knows it only if it calls into it, and then as a thread of the system's,
// whose record goes in that thread's own exit.
bool start_detached_thread(void (*fn)(void*), void* arg) {
  auto* start = new DetachedStart{fn, arg};
  const uintptr_t handle = _beginthreadex(nullptr, 0, run_detached, start, 0, nullptr);
  if (handle == 0) {
    delete start;
    return false;
  }
  CloseHandle(reinterpret_cast<HANDLE>(handle));
  return true;
}

// An affinity mask covers the 64 processors of one group; a processor beyond
// them maps onto the group's bits, as the mask's width allows.
bool pin_current_thread(int cpu) {
  if (cpu < 0) return false;
  const DWORD_PTR mask = DWORD_PTR{1} << (cpu % (sizeof(DWORD_PTR) * 8));
  return SetThreadAffinityMask(GetCurrentThread(), mask) != 0;
}

}  // namespace platform
