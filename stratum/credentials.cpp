#include "stratum/credentials.h"

namespace stratum {

char g_worker[256] = "";
char g_password[128] = "x";

}  // namespace stratum
