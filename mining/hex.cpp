#include "mining/hex.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/paths.h"

namespace mining {

uint8_t* g_hexbuf = nullptr;
size_t g_hexlen = 0;

namespace {
// A hex file is read into a buffer of this many characters plus a terminator;
// a larger file is refused rather than cut.
constexpr long kMaxHexFileBytes = 0x1000000;
// At most this many hex digits after whitespace removal (4 MiB of payload).
constexpr size_t kMaxHexChars = 0x800000;
}  // namespace

void bytes_to_hex(const uint8_t* bytes, size_t n, char* out) {
  static const char digits[] = "0123456789abcdef";
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 0xF];
  }
  out[2 * n] = '\0';
}

bool be32_from_hex(const char* text, uint32_t* out) {
  uint8_t b[4];
  if (std::strlen(text) != 8 || from_hex(text, b, 4) != 0) return false;
  *out = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  return true;
}

size_t remove_blanks(char* text, size_t len) {
  size_t n = 0;
  for (size_t i = 0; i < len; ++i) {
    const char c = text[i];
    if (c != '\t' && c != '\n' && c != '\r' && c != ' ') text[n++] = c;
  }
  text[n] = '\0';
  return n;
}

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int from_hex(const char* text, uint8_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const int hi = hex_digit_value(text[2 * i]);
    if (hi < 0) return -1;
    const int lo = hex_digit_value(text[2 * i + 1]);
    if (lo < 0) return -1;
    out[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return 0;
}

namespace {

// Returns a malloc'd NUL-terminated text and its length (a file may hold NUL
// bytes, which are then ordinary non-hex characters), or null after printing
// any message.
char* load_hex_text(const char* src, int is_literal, size_t* length) {
  if (is_literal) {
    *length = std::strlen(src);
    return strdup(src);
  }
  // Binary mode: the bytes as they are on every system (a text-mode read on
  // Windows would end at a 0x1A byte and drop the CR of each CR LF).
  FILE* f = platform::open_file(src, "rb");
  if (!f) {
    std::fprintf(stderr, "cannot open hex file: %s\n", src);
    return nullptr;
  }
  char* text = static_cast<char*>(std::malloc(kMaxHexFileBytes + 1));
  if (!text) {
    std::fclose(f);
    return nullptr;
  }
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  size_t got = 0;
  if (size > kMaxHexFileBytes) {
    std::fprintf(stderr, "hex file too large: %s (%ld bytes, at most %ld)\n", src, size,
                 kMaxHexFileBytes);
    std::free(text);
    std::fclose(f);
    return nullptr;
  }
  if (size > 0) got = std::fread(text, 1, static_cast<size_t>(size), f);
  text[got] = '\0';
  *length = got;
  std::fclose(f);
  return text;
}

}  // namespace

int read_hex_payload(const char* src, int is_literal) {
  size_t length = 0;
  char* text = load_hex_text(src, is_literal, &length);
  if (!text) return 2;

  const size_t count = remove_blanks(text, length);

  int rc = 0;
  if (count % 2 != 0) {
    std::fprintf(stderr, "hex length %zu is odd\n", count);
    rc = 2;
  } else if (count > kMaxHexChars) {
    std::fprintf(stderr, "hex payload too large (%zu chars)\n", count);
    rc = 2;
  } else {
    // One extra byte so that an empty payload still gets a real allocation.
    g_hexbuf = static_cast<uint8_t*>(std::malloc(count / 2 + 1));
    if (!g_hexbuf) {
      rc = 2;
    } else {
      for (size_t i = 0; i < count; i += 2) {
        if (from_hex(text + i, g_hexbuf + i / 2, 1) != 0) {
          std::fprintf(stderr, "invalid hex at pos %zu\n", i);
          std::free(g_hexbuf);
          g_hexbuf = nullptr;
          rc = 2;
          break;
        }
      }
      if (rc == 0) g_hexlen = count / 2;
    }
  }
  std::free(text);
  return rc;
}

}  // namespace mining
