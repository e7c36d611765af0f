// Public key pins: their text form, the pin of a certificate, the check of
// a server's leaf, and the --tls-print-pin command.
#include "stratum/tls_pin.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "stratum/transport.h"

namespace stratum {

PinList g_tls_pins[2];

namespace {

constexpr std::string_view kPrefix = "sha256//";
constexpr size_t kBase64Length = 44;  // 32 bytes: 43 characters and one '='

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string base64(const uint8_t* bytes, size_t size) {
  std::string out(4 * ((size + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(size));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// One pin's base64: exactly the canonical encoding of 32 bytes.
bool decode_pin(std::string_view text, PinHash* out) {
  if (text.size() != kBase64Length || text.back() != '=' || text[kBase64Length - 2] == '=') return false;
  unsigned char decoded[kBase64Length];
  const int n = EVP_DecodeBlock(decoded, reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  // EVP_DecodeBlock counts the padding as a zero byte.
  if (n != 33) return false;
  std::copy(decoded, decoded + 32, out->begin());
  return base64(out->data(), out->size()) == text;
}

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};

}  // namespace

bool parse_pins(std::string_view text, PinList* out, std::string* why) {
  PinList pins;
  for (;;) {
    const size_t semicolon = text.find(';');
    const std::string_view one = trim(text.substr(0, semicolon));
    PinHash pin{};
    if (one.substr(0, kPrefix.size()) != kPrefix || !decode_pin(one.substr(kPrefix.size()), &pin)) {
      if (why)
        *why = std::string("'").append(one).append(
            "' is not a pin: write sha256// and the 44-character base64 of the key's SHA-256 "
            "(vornminer --tls-print-pin HOST:PORT shows it)");
      return false;
    }
    pins.push_back(pin);
    if (semicolon == std::string_view::npos) break;
    text.remove_prefix(semicolon + 1);
  }
  *out = std::move(pins);
  return true;
}

std::string pin_text(const PinHash& pin) { return std::string(kPrefix) + base64(pin.data(), pin.size()); }

std::string pins_text(const PinList& pins) {
  std::string out;
  for (const PinHash& p : pins) {
    if (!out.empty()) out.push_back(';');
    out.append(pin_text(p));
  }
  return out;
}

bool certificate_pin(X509* cert, PinHash* out) {
  unsigned char* der = nullptr;
  const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert), &der);
  if (length <= 0) return false;
  SHA256(der, static_cast<size_t>(length), out->data());
  OPENSSL_free(der);
  return true;
}

std::string certificate_date(const ASN1_TIME* t) {
  std::tm tm{};
  if (t == nullptr || ASN1_TIME_to_tm(t, &tm) != 1) return "(unreadable date)";
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return text;
}

bool within_validity(X509* cert, std::string* why) {
  // X509_cmp_current_time: 0 for a date it cannot read, which counts as
  // outside.
  const int from = X509_cmp_current_time(X509_get0_notBefore(cert));
  const int until = X509_cmp_current_time(X509_get0_notAfter(cert));
  if (from < 0 && until > 0) return true;
  if (why) {
    if (from >= 0)
      *why = "the certificate is not valid before " + certificate_date(X509_get0_notBefore(cert));
    else
      *why = "the certificate expired on " + certificate_date(X509_get0_notAfter(cert));
  }
  return false;
}

std::string certificate_subject(X509* cert) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  if (!bio || X509_NAME_print_ex(bio.get(), X509_get_subject_name(cert), 0, XN_FLAG_RFC2253) < 0) return "";
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  return n > 0 ? std::string(data, static_cast<size_t>(n)) : "";
}

std::string check_pins(X509* leaf, const PinList& pins) {
  PinHash actual{};
  if (!certificate_pin(leaf, &actual)) return "the server's public key cannot be read";
  for (const PinHash& p : pins)
    if (p == actual) return "";
  return "the server's key " + pin_text(actual) + " matches no pin (pinned: " + pins_text(pins) + ")";
}

int print_tls_pin(const Endpoint& ep) {
  std::string why;
  std::unique_ptr<X509, X509Free> leaf(net_fetch_certificate(ep, g_stop, &why));
  PinHash pin{};
  if (!leaf || !certificate_pin(leaf.get(), &pin)) {
    std::fprintf(stderr, "error: --tls-print-pin %s: %s\n", endpoint_label(ep).c_str(),
                 why.empty() ? "the server's public key cannot be read" : why.c_str());
    return 1;
  }
  std::printf(
      "pin:        %s\n"
      "subject:    %s\n"
      "not before: %s\n"
      "not after:  %s\n"
      "Anyone between this machine and the pool could have sent this certificate: compare the pin\n"
      "with the one the pool's operator publishes (on its web site, signed, or in person) before\n"
      "you mine with --tls-pin '%s'.\n",
      pin_text(pin).c_str(), certificate_subject(leaf.get()).c_str(),
      certificate_date(X509_get0_notBefore(leaf.get())).c_str(),
      certificate_date(X509_get0_notAfter(leaf.get())).c_str(), pin_text(pin).c_str());
  return 0;
}

}  // namespace stratum
