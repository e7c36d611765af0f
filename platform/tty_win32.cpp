#include "platform/tty.h"

#include <io.h>

#include <cstdio>

namespace platform {

// True for a console; also for the NUL device, which the runtime counts as a
// character device like a console.
bool stdin_is_terminal() { return _isatty(_fileno(stdin)) != 0; }

}  // namespace platform
