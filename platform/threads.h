// Thread placement and per-thread clean-up. Called by a thread on itself.
#pragma once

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

}  // namespace platform
