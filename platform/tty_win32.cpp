#include "platform/tty.h"

#include <windows.h>

namespace platform {

// A console is attached to standard input exactly when GetConsoleMode
// succeeds on its handle. _isatty is no test: it is also true for the NUL
// device (a service, a scheduled task, "< NUL"), which the C runtime counts
// as a character device like a console.
bool stdin_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

}  // namespace platform
