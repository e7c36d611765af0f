// The Windows root store read into an OpenSSL store: every certificate the
// system trusts arrives, parsed, and reading it twice adds no duplicates.
#include "platform/tls_roots.h"

#include <gtest/gtest.h>
#include <openssl/x509_vfy.h>

#include <memory>

namespace platform {
namespace {

using Store = std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)>;

int certificates_in(X509_STORE* store) {
  return sk_X509_OBJECT_num(X509_STORE_get0_objects(store));
}

TEST(TlsRoots, TheSystemRootStoreFillsTheOpenSslStore) {
  Store store(X509_STORE_new(), X509_STORE_free);
  ASSERT_NE(store, nullptr);
  const int added = add_system_roots(store.get());
  // Windows always trusts some roots; so does Wine, which takes the host's.
  EXPECT_GT(added, 0);
  EXPECT_EQ(certificates_in(store.get()), added);
  add_system_roots(store.get());
  EXPECT_EQ(certificates_in(store.get()), added) << "a second read added duplicates";
}

TEST(TlsRoots, NoStoreAddsNothing) { EXPECT_EQ(add_system_roots(nullptr), 0); }

}  // namespace
}  // namespace platform
