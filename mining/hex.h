// Hex text <-> bytes, and the hex payload reader of the hashing probes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mining {

// n bytes to 2n lowercase hex digits, byte 0 first, NUL-terminated (out has
// room for 2n + 1).
void bytes_to_hex(const uint8_t* bytes, size_t n, char* out);

// 32 bytes to 64 lowercase hex digits, byte 0 first, NUL-terminated.
// Every printed digest goes through this (never reversed).
inline void to_hex(const uint8_t* bytes32, char out[65]) { bytes_to_hex(bytes32, 32, out); }

// Decodes 2n hex digits (either case) into n bytes. The caller guarantees 2n
// readable characters. Returns 0, or -1 at the first non-hex character: bytes
// before it are written, the byte it belongs to is not.
int from_hex(const char* text, uint8_t* out, size_t n);

// Exactly 8 hex digits (either case) read as a big-endian 32-bit number, as
// pools write versions, nBits and masks. False, and *out untouched, for any
// other text.
bool be32_from_hex(const char* text, uint32_t* out);

// Value of one hex digit, or -1.
int hex_digit_value(char c);

// Removes every tab, line feed, carriage return and space from text[0..len)
// in place (other bytes, NUL included, stay), terminates what is left and
// returns its length.
size_t remove_blanks(char* text, size_t len);

// The payload decoded by read_hex_payload. Main thread only (the probes).
// After a successful call the caller owns g_hexbuf and frees it with std::free.
extern uint8_t* g_hexbuf;
extern size_t g_hexlen;

// Reads hex text given literally (is_literal 1) or from the file it names
// (is_literal 0), drops tabs, line feeds, carriage returns and spaces, and
// decodes it into g_hexbuf/g_hexlen. Returns 0, or 2 after printing why not.
int read_hex_payload(const char* src, int is_literal);

}  // namespace mining
