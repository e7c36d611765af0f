// Public key pins for a pool's TLS certificate, in the form curl's
// --pinnedpubkey takes: "sha256//" and the base64 of the SHA-256 of the
// certificate's SubjectPublicKeyInfo, several separated by ';'.
//
// A server with pins and no --tls-ca is taken when its leaf certificate's
// key matches a pin and the certificate is within its validity dates; its
// chain and host name are not checked (a self-signed pool certificate is
// the point). With --tls-ca as well, the chain and name must verify and
// the key must match a pin.
//
// Threads: g_tls_pins is written by the front end before any connection is
// made and only read afterwards.
#pragma once

#include <openssl/types.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "stratum/network.h"

namespace stratum {

using PinHash = std::array<uint8_t, 32>;
using PinList = std::vector<PinHash>;

// The pins of each configured server slot (--tls-pin, --tls-pin2); empty:
// the certificate is checked by its chain and name only.
extern PinList g_tls_pins[2];

// Reads "sha256//BASE64[;sha256//BASE64...]" (blanks around each pin are
// allowed). False with *why naming the first pin that is not of that form.
bool parse_pins(std::string_view text, PinList* out, std::string* why);

// "sha256//" and the base64 of the hash.
std::string pin_text(const PinHash& pin);
// Every pin of the list, separated by ';'.
std::string pins_text(const PinList& pins);

// The pin of a certificate's public key. False when it has none that can
// be encoded.
bool certificate_pin(X509* cert, PinHash* out);

// Whether the certificate is within its validity dates now; otherwise false
// with *why ("the certificate expired on 2026-12-31 10:00:00 UTC").
bool within_validity(X509* cert, std::string* why);

// A date of a certificate as "2027-01-02 00:00:00 UTC".
std::string certificate_date(const ASN1_TIME* t);

// The certificate's subject in RFC 2253 form ("CN=localhost,O=Pool").
std::string certificate_subject(X509* cert);

// Checks a TLS server's leaf against the pins: "" when its key matches one,
// otherwise the reason with both hashes ("the server's public key
// sha256//A... matches no pin (pinned: sha256//B...)").
std::string check_pins(X509* leaf, const PinList& pins);

// --tls-print-pin: connects to `ep` in TLS without checking its certificate,
// prints the leaf's pin, subject and dates on standard output with a word
// on checking the pin out of band, and returns 0; 1 when it could not.
int print_tls_pin(const Endpoint& ep);

}  // namespace stratum
