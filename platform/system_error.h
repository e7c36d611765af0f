// The system's words for an error code, for messages to the operator. Any
// thread.
#pragma once

#include <string>

namespace platform {

// The text of a system error code as this system keeps one for a thread:
// errno on POSIX systems, the thread's last error (GetLastError, which
// includes the Winsock codes) on Windows; without a trailing full stop or
// line break. OpenSSL records such a code when it cannot open a file.
std::string system_error_text(int code);

}  // namespace platform
