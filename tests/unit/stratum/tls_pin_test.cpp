// Public key pins: the text form (a table of good and bad pins), the pin of
// a known certificate as the openssl command line computes it, the
// validity dates, and the mismatch reason with both hashes.
#include "stratum/tls_pin.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace stratum {
namespace {

// A P-256 self-signed certificate; its pin from
//   openssl x509 -pubkey -noout | openssl pkey -pubin -outform der |
//   openssl dgst -sha256 -binary | openssl enc -base64
constexpr const char* kCertificate =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBfTCCASOgAwIBAgIUY7hDs3wmzt0DqhHBGp/vZpmGnwIwCgYIKoZIzj0EAwIw\n"
    "FDESMBAGA1UEAwwJbG9jYWxob3N0MB4XDTI3MDEwMjAwMjE0N1oXDTI3MDEwNDAw\n"
    "MjE0N1owFDESMBAGA1UEAwwJbG9jYWxob3N0MFkwEwYHKoZIzj0CAQYIKoZIzj0D\n"
    "AQcDQgAEafV8WZwqVvObIl4KPlFDurnfQFkSOwexAd25eMHsmmAstydBr8jUcxyB\n"
    "sk3rtMzNJBOmGEkdXC7mq0t6lQ+/FKNTMFEwHQYDVR0OBBYEFEvS7GpsowPE54qf\n"
    "+adOckgtdnSHMB8GA1UdIwQYMBaAFEvS7GpsowPE54qf+adOckgtdnSHMA8GA1Ud\n"
    "EwEB/wQFMAMBAf8wCgYIKoZIzj0EAwIDSAAwRQIgRouGlx4Bxz8mALVmD8B4OnXv\n"
    "BW1Xa9vu8ajZd71ahzoCIQCIU3mVAgnXoP3v1PIdJ7GVrhqcNc1frubfUsFlrIXT\n"
    "7Q==\n"
    "-----END CERTIFICATE-----\n";
constexpr const char* kCertificatePin = "sha256//ITJbfKuxRirL1Vq5aJpvjc5ex6m1vwm3nHFd8mhm4bo=";
constexpr const char* kZeroPin = "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

X509Ptr known_certificate() {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(kCertificate, -1), BIO_free);
  return X509Ptr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

// A certificate valid from now + from_s to now + until_s.
X509Ptr certificate_valid(long from_s, long until_s) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  X509Ptr cert(X509_new());
  X509_set_version(cert.get(), 2);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), from_s);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), until_s);
  X509_set_pubkey(cert.get(), key.get());
  X509_sign(cert.get(), key.get(), EVP_sha256());
  return cert;
}

TEST(TlsPins, TextFormIsCurlsAndAnythingElseIsRefused) {
  const struct {
    const char* text;
    size_t pins;       // 0: refused
    const char* bad;   // the pin the refusal names
  } cases[] = {
      {kCertificatePin, 1, ""},
      {"sha256//ITJbfKuxRirL1Vq5aJpvjc5ex6m1vwm3nHFd8mhm4bo=; sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=", 2,
       ""},
      {"  sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\t", 1, ""},
      {"", 0, ""},
      {"sha256//", 0, "sha256//"},
      {"SHA256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=", 0, "SHA256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="},
      // 43 characters without the padding, and a last digit with bits a
      // 32-byte value cannot have.
      {"sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 0, "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
      {"sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAB=", 0, "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAB="},
      // A SHA-1 sized pin, and one character outside base64.
      {"sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAA=", 0, "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAA="},
      {"sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA*A=", 0, "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA*A="},
      {"sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=;", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    PinList pins;
    std::string why;
    const bool ok = parse_pins(c.text, &pins, &why);
    EXPECT_EQ(ok, c.pins > 0);
    if (ok) {
      EXPECT_EQ(pins.size(), c.pins);
      EXPECT_EQ(pins_text(pins).find(' '), std::string::npos);
    } else {
      EXPECT_EQ(why.rfind(std::string("'") + c.bad + "' is not a pin: ", 0), 0u) << why;
    }
  }
  PinList pins;
  ASSERT_TRUE(parse_pins(kCertificatePin, &pins, nullptr));
  EXPECT_EQ(pin_text(pins[0]), kCertificatePin);
}

TEST(TlsPins, CertificatePinIsTheSha256OfItsSubjectPublicKeyInfo) {
  const X509Ptr cert = known_certificate();
  ASSERT_TRUE(cert);
  PinHash pin{};
  ASSERT_TRUE(certificate_pin(cert.get(), &pin));
  EXPECT_EQ(pin_text(pin), kCertificatePin);
  EXPECT_EQ(certificate_subject(cert.get()), "CN=localhost");
  EXPECT_EQ(certificate_date(X509_get0_notBefore(cert.get())), "2027-01-02 00:21:47 UTC");
}

TEST(TlsPins, MismatchNamesBothHashes) {
  const X509Ptr cert = known_certificate();
  PinList pins;
  ASSERT_TRUE(parse_pins(std::string(kZeroPin) + ";" + kZeroPin, &pins, nullptr));
  EXPECT_EQ(check_pins(cert.get(), pins), std::string("the server's key ") + kCertificatePin +
                                              " matches no pin (pinned: " + kZeroPin + ";" + kZeroPin + ")");
  ASSERT_TRUE(parse_pins(std::string(kZeroPin) + ";" + kCertificatePin, &pins, nullptr));
  EXPECT_EQ(check_pins(cert.get(), pins), "");
}

TEST(TlsPins, ValidityDatesAreChecked) {
  const struct {
    long from_s, until_s;
    bool valid;
    const char* why_starts;
  } cases[] = {
      {-60, 3600, true, ""},
      {-7200, -3600, false, "the certificate expired on "},
      {3600, 7200, false, "the certificate is not valid before "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from_s);
    const X509Ptr cert = certificate_valid(c.from_s, c.until_s);
    ASSERT_TRUE(cert);
    std::string why;
    EXPECT_EQ(within_validity(cert.get(), &why), c.valid);
    EXPECT_EQ(why.rfind(c.why_starts, 0), 0u) << why;
  }
}

}  // namespace
}  // namespace stratum
