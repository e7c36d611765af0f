#include "platform/threads.h"

#include <windows.h>

namespace platform {

namespace {

// The calls one thread registered, newest first.
struct ExitCall {
  void (*fn)(void*);
  void* arg;
  ExitCall* next;
};

// Fiber-local storage's callback runs when a thread ends, with the value the
// thread stored, before the runtime's own per-thread storage goes away.
void NTAPI run_exit_calls(void* head) {
  for (ExitCall* call = static_cast<ExitCall*>(head); call != nullptr;) {
    ExitCall* next = call->next;
    call->fn(call->arg);
    delete call;
    call = next;
  }
}

DWORD exit_calls_index() {
  static const DWORD index = FlsAlloc(run_exit_calls);
  return index;
}

}  // namespace

// An affinity mask covers the 64 processors of one group; a processor beyond
// them maps onto the group's bits, as the mask's width allows.
bool pin_current_thread(int cpu) {
  if (cpu < 0) return false;
  const DWORD_PTR mask = DWORD_PTR{1} << (cpu % (sizeof(DWORD_PTR) * 8));
  return SetThreadAffinityMask(GetCurrentThread(), mask) != 0;
}

void at_thread_exit(void (*fn)(void*), void* arg) {
  const DWORD index = exit_calls_index();
  if (index == FLS_OUT_OF_INDEXES) return;
  auto* call = new ExitCall{fn, arg, static_cast<ExitCall*>(FlsGetValue(index))};
  FlsSetValue(index, call);
}

}  // namespace platform
