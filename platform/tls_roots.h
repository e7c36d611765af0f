// The operating system's own trusted root certificates, for TLS peers
// verified without a CA bundle of the user's. Called once, on the thread that
// creates the TLS context, before any handshake.
#pragma once

struct x509_store_st;  // OpenSSL's X509_STORE

namespace platform {

// Adds the system's trusted roots to `store` where the TLS library's default
// paths do not already name them: the Windows "ROOT" certificate store on
// Windows; nothing elsewhere, where the library's default paths are the
// system's store. Returns how many certificates were added.
int add_system_roots(x509_store_st* store);

}  // namespace platform
