// Inside platform/ only: the list behind at_thread_exit (threads.h). The list
// is the same on every system (threads.cpp); each system's threads file
// keeps its head in a per-thread slot whose clean-up calls run_exit_calls
// when the thread ends.
#pragma once

namespace platform::thread_exit {

// The calls one thread registered, newest first.
struct Call {
  void (*fn)(void*);
  void* arg;
  Call* next;
};

// Runs and frees the list that starts at `head` (a Call*, or null).
void run_exit_calls(void* head);

// The calling thread's list (null when it has none), and a new head for it;
// false when the system has no slot to keep it in.
void* head();
bool set_head(Call* head);

}  // namespace platform::thread_exit
