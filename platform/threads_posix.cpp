#include "platform/threads.h"

#include <pthread.h>
#include <sched.h>

namespace platform {

namespace {

// The calls one thread registered, newest first.
struct ExitCall {
  void (*fn)(void*);
  void* arg;
  ExitCall* next;
};

void run_exit_calls(void* head) {
  for (ExitCall* call = static_cast<ExitCall*>(head); call != nullptr;) {
    ExitCall* next = call->next;
    call->fn(call->arg);
    delete call;
    call = next;
  }
}

pthread_key_t exit_calls_key() {
  static const pthread_key_t key = [] {
    pthread_key_t k;
    pthread_key_create(&k, run_exit_calls);
    return k;
  }();
  return key;
}

}  // namespace

bool pin_current_thread(int cpu) {
  if (cpu < 0 || cpu >= CPU_SETSIZE) return false;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return pthread_setaffinity_np(pthread_self(), sizeof(set), &set) == 0;
}

void at_thread_exit(void (*fn)(void*), void* arg) {
  const pthread_key_t key = exit_calls_key();
  auto* call = new ExitCall{fn, arg, static_cast<ExitCall*>(pthread_getspecific(key))};
  pthread_setspecific(key, call);
}

}  // namespace platform
