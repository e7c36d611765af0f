// Thread placement and per-thread clean-up. Called by a thread on itself.
#pragma once

namespace platform {

// Restricts the calling thread to one CPU of the process's own set
// (allowed_cpus() in cpu.h): the one at `index`, counted from 0 and wrapping
// round the set, so a miner started on some CPUs only stays on them. Returns
// false for a negative index or when the system refuses (the thread then
// keeps running wherever it was allowed to).
bool pin_current_thread(int index);

// Calls fn(arg) when the calling thread ends, on that thread; calls that one
// thread registered run newest first. For state a thread keeps on the heap:
// a thread_local destructor is no substitute everywhere, since mingw-w64's
// emulated thread-local storage may release the object's storage before its
// destructor runs. Not run for the main thread when the process exits.
void at_thread_exit(void (*fn)(void*), void* arg);

}  // namespace platform
