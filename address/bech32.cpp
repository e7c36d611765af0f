// Bech32 (BIP-173) and Bech32m (BIP-350) decoding and the coin's address
// rules. Used by the wizard and the address probes on the main thread; every
// call works on its own stack storage, so any thread may call it at any time.
#include "address/bech32.h"

#include <cstdio>
#include <cstring>

namespace address {

// Position of each character in the alphabet "qpzry9x8gf2tvdw0s3jn54khce6mua7l",
// in either case; -1 marks every code that is not a data character.
const int8_t BECH32_CHARSET_REV[128] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    15, -1, 10, 17, 21, 20, 26, 30,  7,  5, -1, -1, -1, -1, -1, -1,
    -1, 29, -1, 24, 13, 25,  9,  8, 23, -1, 18, 22, 31, 27, 19, -1,
     1,  0,  3, 16, 11, 28, 12, 14,  6,  4,  2, -1, -1, -1, -1, -1,
    -1, 29, -1, 24, 13, 25,  9,  8, 23, -1, 18, 22, 31, 27, 19, -1,
     1,  0,  3, 16, 11, 28, 12, 14,  6,  4,  2, -1, -1, -1, -1, -1,
};

namespace {

constexpr size_t kMinLength = 8;
constexpr size_t kMaxLength = 90;
constexpr size_t kChecksumLength = 6;
constexpr size_t kMaxHrpLength = kHrpBufferSize - 1;

// What the checksum polynomial leaves over a valid string of each kind.
constexpr uint32_t kBech32Residue = 1;
constexpr uint32_t kBech32mResidue = 0x2bc830a3;

// Generator of the BCH code over GF(32) that both checksum kinds share.
constexpr uint32_t kGenerator[5] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};

constexpr int kMaxWitnessVersion = 16;
constexpr size_t kMinProgram = 2;
constexpr size_t kMaxProgram = 40;
constexpr size_t kV0KeyHashProgram = 20;
constexpr size_t kV0ScriptHashProgram = 32;

uint32_t polymod_step(uint32_t chk, uint8_t value) {
  const uint32_t top = chk >> 25;
  chk = ((chk & 0x1ffffff) << 5) ^ value;
  for (int i = 0; i < 5; ++i)
    if ((top >> i) & 1) chk ^= kGenerator[i];
  return chk;
}

bool is_lower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(unsigned char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

int bech32_decode(const char* addr, char* hrp, uint8_t* values, size_t* count) {
  // Stop counting one past the limit: a longer string is refused either way.
  size_t len = 0;
  while (len <= kMaxLength && addr[len] != '\0') ++len;
  if (len < kMinLength || len > kMaxLength) return kNotDecodable;

  bool has_lower = false;
  bool has_upper = false;
  for (size_t i = 0; i < len; ++i) {
    const unsigned char c = static_cast<unsigned char>(addr[i]);
    if (c < 33 || c > 126) return kNotDecodable;
    has_lower = has_lower || is_lower(c);
    has_upper = has_upper || is_upper(c);
  }
  if (has_lower && has_upper) return kNotDecodable;

  // The HRP may itself contain '1'; only the last one separates.
  size_t sep = len;
  for (size_t i = len; i-- > 0;) {
    if (addr[i] == '1') {
      sep = i;
      break;
    }
  }
  if (sep == len || sep == 0) return kNotDecodable;
  const size_t data_len = len - sep - 1;
  if (data_len < kChecksumLength || sep > kMaxHrpLength) return kNotDecodable;

  uint8_t data[kMaxLength];
  for (size_t i = 0; i < data_len; ++i) {
    const int8_t v = BECH32_CHARSET_REV[static_cast<unsigned char>(addr[sep + 1 + i])];
    if (v < 0) return kNotDecodable;
    data[i] = static_cast<uint8_t>(v);
  }

  // The checksum covers the lowercased HRP, so an all-capitals address
  // carries the same checksum as its lowercase form.
  char lowered[kHrpBufferSize];
  for (size_t i = 0; i < sep; ++i) {
    const unsigned char c = static_cast<unsigned char>(addr[i]);
    lowered[i] = static_cast<char>(is_upper(c) ? c - 'A' + 'a' : c);
  }
  lowered[sep] = '\0';

  uint32_t chk = 1;
  for (size_t i = 0; i < sep; ++i) chk = polymod_step(chk, static_cast<uint8_t>(lowered[i]) >> 5);
  chk = polymod_step(chk, 0);
  for (size_t i = 0; i < sep; ++i) chk = polymod_step(chk, static_cast<uint8_t>(lowered[i]) & 31);
  for (size_t i = 0; i < data_len; ++i) chk = polymod_step(chk, data[i]);

  int kind;
  if (chk == kBech32Residue) {
    kind = kBech32;
  } else if (chk == kBech32mResidue) {
    kind = kBech32m;
  } else {
    return kNotDecodable;
  }

  std::memcpy(hrp, lowered, sep + 1);
  const size_t n = data_len - kChecksumLength;
  if (n > kMaxDataValues) return kNotDecodable;
  std::memcpy(values, data, n);
  *count = n;
  return kind;
}

const char* other_coin_of_hrp(const char* hrp) {
  static constexpr struct {
    const char* hrp;
    const char* coin;
  } kOtherCoins[] = {{"bc", "Bitcoin"},
                     {"tb", "Bitcoin testnet"},
                     {"bcrt", "Bitcoin regtest"},
                     {"ltc", "Litecoin"},
                     {"tltc", "Litecoin testnet"}};
  for (const auto& c : kOtherCoins)
    if (std::strcmp(hrp, c.hrp) == 0) return c.coin;
  return nullptr;
}

namespace {

// bech32_decode, with the refusal line when the text does not decode.
int decode_or_say(const char* addr, char* hrp, uint8_t* values, size_t* count, char* err) {
  const int kind = bech32_decode(addr, hrp, values, count);
  if (kind == kNotDecodable)
    std::snprintf(err, kAddressErrorSize,
                  "not a valid Bech32/Bech32m string (bad characters, separator, or checksum)");
  return kind;
}

}  // namespace

int validate_vrc_address(const char* addr, int require_mainnet, char* err) {
  char hrp[kHrpBufferSize];
  uint8_t values[kMaxDataValues];
  size_t count = 0;
  const int kind = decode_or_say(addr, hrp, values, &count, err);
  if (kind == kNotDecodable) return kAddressNotBech32;

  const bool mainnet = std::strcmp(hrp, "vrc") == 0;
  const bool testnet = std::strcmp(hrp, "tvrc") == 0;
  if (!mainnet && !testnet) {
    std::snprintf(err, kAddressErrorSize,
                  "unrecognized address prefix '%s' (expected vrc1... or tvrc1...)", hrp);
    return kAddressWrongPrefix;
  }
  if (require_mainnet && testnet) {
    std::snprintf(err, kAddressErrorSize,
                  "this is a TESTNET address (tvrc1...); mainnet mining requires an vrc1... address");
    return kAddressWrongPrefix;
  }

  return witness_program_of(values, count, kind, nullptr, err);
}

int witness_program_of(const uint8_t* values, size_t count, int kind, WitnessProgram* out, char* err) {
  if (count == 0) {
    std::snprintf(err, kAddressErrorSize, "empty address payload");
    return kAddressBadProgram;
  }
  const int version = values[0];
  if (version > kMaxWitnessVersion) {
    std::snprintf(err, kAddressErrorSize, "invalid witness version %d", version);
    return kAddressBadVersion;
  }

  // 5-to-8-bit regrouping without padding: whatever the last byte leaves
  // must be a short run of zero bits.
  uint32_t acc = 0;
  int bits = 0;
  size_t program_len = 0;
  uint8_t program[kMaxDataValues];
  for (size_t i = 1; i < count; ++i) {
    acc = ((acc << 5) | values[i]) & 0xfff;
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      program[program_len++] = static_cast<uint8_t>(acc >> bits);
    }
  }
  if (bits > 4 || (acc & ((1u << bits) - 1)) != 0) {
    std::snprintf(err, kAddressErrorSize, "invalid witness program padding");
    return kAddressNotBech32;
  }

  if (version == 0) {
    if (kind != kBech32) {
      std::snprintf(err, kAddressErrorSize,
                    "segwit v0 address must use Bech32 (not Bech32m) checksum");
      return kAddressWrongChecksum;
    }
    if (program_len != kV0KeyHashProgram && program_len != kV0ScriptHashProgram) {
      std::snprintf(err, kAddressErrorSize,
                    "segwit v0 program must be 20 or 32 bytes (got %zu)", program_len);
      return kAddressBadProgram;
    }
  } else {
    if (kind != kBech32m) {
      std::snprintf(err, kAddressErrorSize,
                    "segwit v1+ address must use Bech32m (not Bech32) checksum");
      return kAddressWrongChecksum;
    }
    if (program_len < kMinProgram || program_len > kMaxProgram) {
      std::snprintf(err, kAddressErrorSize,
                    "segwit v1+ program must be 2-40 bytes (got %zu)", program_len);
      return kAddressBadProgram;
    }
  }
  if (out) {
    out->version = version;
    out->length = program_len;
    std::memcpy(out->program, program, program_len);
  }
  return kAddressValid;
}

int decode_witness_address(const char* addr, char* hrp, WitnessProgram* out, char* err) {
  uint8_t values[kMaxDataValues];
  size_t count = 0;
  const int kind = decode_or_say(addr, hrp, values, &count, err);
  if (kind == kNotDecodable) return kAddressNotBech32;
  return witness_program_of(values, count, kind, out, err);
}

size_t output_script(const WitnessProgram& p, uint8_t* script) {
  script[0] = static_cast<uint8_t>(p.version == 0 ? 0x00 : 0x50 + p.version);  // OP_0, OP_1..OP_16
  script[1] = static_cast<uint8_t>(p.length);
  std::memcpy(script + 2, p.program, p.length);
  return p.length + 2;
}

}  // namespace address
