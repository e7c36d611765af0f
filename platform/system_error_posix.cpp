#include "platform/system_error.h"

#include <cstring>

namespace platform {

std::string system_error_text(int code) { return std::strerror(code); }

}  // namespace platform
