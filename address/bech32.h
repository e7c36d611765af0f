// Bech32 (BIP-173) and Bech32m (BIP-350) decoding, and the coin's rules for
// the wallet addresses the miner may mine to. Reentrant: no state beyond the
// constant character table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace address {

// Encoding kinds returned by bech32_decode.
inline constexpr int kNotDecodable = 0;
inline constexpr int kBech32 = 1;
inline constexpr int kBech32m = 2;

// Caller buffer sizes: the lowercased HRP with its terminator, the data values
// of one address without the checksum, and the one-line refusal reason.
inline constexpr size_t kHrpBufferSize = 16;
inline constexpr size_t kMaxDataValues = 65;
inline constexpr size_t kAddressErrorSize = 160;

// Reverse of the BIP-173 alphabet: value 0..31 for each alphabet character in
// lower and upper case, -1 for every other code.
extern const int8_t BECH32_CHARSET_REV[128];

// Decodes addr into its lowercased HRP (hrp: at least 16 bytes) and its data
// values without the checksum (values: at least 65), storing their number in
// *count. Returns kBech32, kBech32m, or kNotDecodable (outputs then unusable).
int bech32_decode(const char* addr, char* hrp, uint8_t* values, size_t* count);

// Why an address is refused; the numbers are what validate_vrc_address
// returns and what --address-test prints.
enum AddressCode : int {
  kAddressValid = 0,
  kAddressNotBech32 = 1,      // not decodable, or a badly padded program
  kAddressWrongPrefix = 2,    // a foreign prefix, or testnet where mainnet is required
  kAddressBadVersion = 3,     // witness version above 16
  kAddressBadProgram = 4,     // no payload, or a program of the wrong length
  kAddressWrongChecksum = 5,  // Bech32 for v1+, Bech32m for v0
};

// kAddressValid when addr is a usable address of the coin (mainnet "vrc", or
// testnet "tvrc" unless require_mainnet); otherwise another AddressCode with
// a one-line reason written to err (160 bytes).
int validate_vrc_address(const char* addr, int require_mainnet, char* err);

// A witness program: the version (0..16) and the program bytes an address
// encodes, from which the output script paying to it is made.
struct WitnessProgram {
  int version = 0;
  size_t length = 0;  // 2..40 bytes (20 or 32 for version 0)
  uint8_t program[40] = {};
};

// The largest output script output_script writes.
inline constexpr size_t kMaxOutputScript = 42;

// The witness rules of an address's decoded values (the version, the
// program's length and padding, the checksum kind the version needs):
// kAddressValid with *out filled (when given), or another AddressCode with
// the reason in err (160 bytes). The HRP is not looked at.
int witness_program_of(const uint8_t* values, size_t count, int kind, WitnessProgram* out, char* err);

// Decodes any Bech32/Bech32m witness address, whatever its HRP (written
// lowercased into hrp, 16 bytes): kAddressValid with *out filled, or another
// AddressCode with the reason in err.
int decode_witness_address(const char* addr, char* hrp, WitnessProgram* out, char* err);

// The output script that pays to the program (BIP-141/BIP-341 form: OP_0 or
// OP_1..OP_16, then one push of the program) into script (at least
// kMaxOutputScript bytes); returns its length.
size_t output_script(const WitnessProgram& program, uint8_t* script);

// The coin whose addresses carry this (lowercased) HRP, for a warning when
// one is given where a VornCoin address belongs: "Bitcoin" for bc,
// "Bitcoin testnet" for tb, "Bitcoin regtest" for bcrt, "Litecoin" for ltc,
// "Litecoin testnet" for tltc; null for any other.
const char* other_coin_of_hrp(const char* hrp);

// Probe commands: one address (status 0 valid, 1 not), and the built-in vectors.
int run_validate_address(const char* addr);
int run_address_test(const char* unused);

}  // namespace address
