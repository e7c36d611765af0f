// The Windows "ROOT" store read through CryptoAPI into an OpenSSL store.
// OpenSSL built for Windows looks for a PEM bundle under its compiled-in
// directory, which a Windows machine does not have; the roots Windows trusts
// are in the system certificate store instead.
#include "platform/tls_roots.h"

// wincrypt.h defines X509_NAME and friends as macros; OpenSSL's headers undo
// them when they come second.
#include <windows.h>
#include <wincrypt.h>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace platform {

int add_system_roots(x509_store_st* store) {
  if (store == nullptr) return 0;
  HCERTSTORE system_store = CertOpenSystemStoreW(0, L"ROOT");
  if (system_store == nullptr) return 0;
  int added = 0;
  PCCERT_CONTEXT cert = nullptr;
  while ((cert = CertEnumCertificatesInStore(system_store, cert)) != nullptr) {
    const unsigned char* der = cert->pbCertEncoded;
    X509* x509 = d2i_X509(nullptr, &der, static_cast<long>(cert->cbCertEncoded));
    if (x509 == nullptr) continue;  // a certificate OpenSSL cannot read is no trust anchor
    // A root that is there already (a duplicate in the store) is not an error.
    if (X509_STORE_add_cert(store, x509) == 1) ++added;
    X509_free(x509);
  }
  CertCloseStore(system_store, 0);
  return added;
}

}  // namespace platform
