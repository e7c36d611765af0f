#include "platform/threads.h"

#include <pthread.h>
#include <sched.h>

#include "platform/cpu.h"
#include "platform/thread_exit.h"

namespace platform {

namespace {

// The key's destructor runs the list when a thread that has one ends.
pthread_key_t exit_calls_key() {
  static const pthread_key_t key = [] {
    pthread_key_t k;
    pthread_key_create(&k, thread_exit::run_exit_calls);
    return k;
  }();
  return key;
}

}  // namespace

void* thread_exit::head() { return pthread_getspecific(exit_calls_key()); }

bool thread_exit::set_head(Call* head) { return pthread_setspecific(exit_calls_key(), head) == 0; }

bool pin_current_thread(int index) {
  const int cpu = allowed_cpu(index);
  if (cpu < 0 || cpu >= CPU_SETSIZE) return false;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return pthread_setaffinity_np(pthread_self(), sizeof(set), &set) == 0;
}

}  // namespace platform
