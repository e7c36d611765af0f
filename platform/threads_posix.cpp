#include "platform/threads.h"

#include <pthread.h>
#include <sched.h>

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

namespace {

struct DetachedStart {
  void (*fn)(void*);
  void* arg;
};

void* run_detached(void* start) {
  const DetachedStart s = *static_cast<DetachedStart*>(start);
  delete static_cast<DetachedStart*>(start);
  s.fn(s.arg);
  return nullptr;
}

}  // namespace

bool start_detached_thread(void (*fn)(void*), void* arg) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  auto* start = new DetachedStart{fn, arg};
  pthread_t thread;
  const bool started = pthread_create(&thread, &attr, run_detached, start) == 0;
  pthread_attr_destroy(&attr);
  if (!started) delete start;
  return started;
}

bool pin_current_thread(int cpu) {
  if (cpu < 0 || cpu >= CPU_SETSIZE) return false;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return pthread_setaffinity_np(pthread_self(), sizeof(set), &set) == 0;
}

}  // namespace platform
