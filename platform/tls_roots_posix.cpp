// On POSIX systems OpenSSL's default verify paths are the system's trust
// store already (/etc/ssl/certs and its bundle); nothing to add.
#include "platform/tls_roots.h"

namespace platform {

int add_system_roots(x509_store_st*) { return 0; }

}  // namespace platform
