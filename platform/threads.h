// Thread placement and per-thread clean-up, called by a thread on itself;
// and threads that nobody joins.
#pragma once

#include <memory>
#include <utility>

namespace platform {

// Restricts the calling thread to logical CPU `cpu`. Returns false when the
// system refuses (the thread then keeps running wherever it was allowed to).
bool pin_current_thread(int cpu);

// Calls fn(arg) when the calling thread ends, on that thread; calls that one
// thread registered run newest first. For state a thread keeps on the heap:
// a thread_local destructor is no substitute everywhere, since mingw-w64's
// emulated thread-local storage may release the object's storage before its
// destructor runs. Not run for the main thread when the process exits.
void at_thread_exit(void (*fn)(void*), void* arg);

// Runs fn(arg) on a new thread that is detached from its birth: nobody joins
// it, and what the system keeps for it goes when it ends. False when no
// thread could be made (fn is then not called). For a thread that may end
// at any moment, even before its creator could detach it: under mingw-w64's
// threads library, detaching a std::thread whose body has returned but
// whose exit is still running hands its record back while the ending thread
// still writes to it, and a later thread that is given the same record can
// then no longer be joined ("No such process").
bool start_detached_thread(void (*fn)(void*), void* arg);

// The same for any callable, moved onto the new thread.
template <typename Body>
bool start_detached(Body body) {
  auto held = std::make_unique<Body>(std::move(body));
  const auto run = [](void* arg) {
    const std::unique_ptr<Body> owned(static_cast<Body*>(arg));
    (*owned)();
  };
  if (!start_detached_thread(run, held.get())) return false;
  held.release();  // the new thread owns it now
  return true;
}

}  // namespace platform
