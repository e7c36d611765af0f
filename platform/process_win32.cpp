// Stop requests on Windows. The C runtime's SIGINT comes from Ctrl-C only;
// Ctrl-Break and closing the console window (or logging off, shutting down)
// arrive as console control events, which a console control handler turns
// into the same call of the stop handler.
#include "platform/process.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace platform {

namespace {

// Written once before the console handler is installed, read on the thread
// the system starts for each control event.
std::atomic<void (*)(int)> g_stop_handler{nullptr};

BOOL WINAPI on_console_event(DWORD event) {
  void (*handler)(int) = g_stop_handler.load();
  if (handler == nullptr) return FALSE;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      handler(SIGINT);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      handler(SIGTERM);
      // The process ends when this returns; until then (the system allows
      // about five seconds) the session sees the stop, flushes and exits.
      Sleep(5000);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void install_stop_signals(void (*handler)(int)) {
  g_stop_handler.store(handler);
  std::signal(SIGINT, handler);
  std::signal(SIGTERM, handler);
  // A program started in a new process group has Ctrl-C turned off; the
  // console then would not stop it at all.
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

void exit_now(int status) { _exit(status); }

}  // namespace platform
