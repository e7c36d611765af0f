// The per-thread clean-up list of at_thread_exit, which needs no system call
// of its own; the slot that holds each thread's list is the system's
// (threads_posix.cpp, threads_win32.cpp).
#include "platform/thread_exit.h"
#include "platform/threads.h"

namespace platform {

void thread_exit::run_exit_calls(void* head) {
  for (Call* call = static_cast<Call*>(head); call != nullptr;) {
    Call* next = call->next;
    call->fn(call->arg);
    delete call;
    call = next;
  }
}

void at_thread_exit(void (*fn)(void*), void* arg) {
  auto* call = new thread_exit::Call{fn, arg, static_cast<thread_exit::Call*>(thread_exit::head())};
  if (!thread_exit::set_head(call)) delete call;
}

}  // namespace platform
