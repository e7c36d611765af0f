#include "stratum/handshake.h"

namespace stratum {

char g_password[128] = "x";

}  // namespace stratum
