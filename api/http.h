// The part of HTTP/1.1 the monitoring API speaks: reading one request head
// (request line and header fields, never a body) and writing a response.
// Pure functions over byte strings, used by the API thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace api {

// A request head (request line, header fields, blank line) longer than this
// is refused.
inline constexpr size_t kMaxRequestHead = 8192;

struct Request {
  std::string method;
  std::string path;           // the request target up to any '?'
  int minor_version = 1;      // HTTP/1.minor_version
  std::string authorization;  // the Authorization field's value, trimmed; empty when absent
  bool close = false;         // the connection ends after the response
};

enum class ParseStatus {
  kIncomplete,      // a valid beginning; more bytes are needed
  kComplete,        // a whole head was read
  kBadRequest,      // not HTTP, or a malformed line (400)
  kUriTooLong,      // no end of the request line within the limit (414)
  kHeadTooLarge,    // no end of the head within the limit (431)
  kBodyNotAllowed,  // Content-Length above 0 or a Transfer-Encoding (413)
  kBadVersion,      // HTTP, but not version 1.0 or 1.1 (505)
};

// Reads the request head at the start of `data`. On kComplete fills *out and
// sets *used to the bytes it took (what follows may be the next request).
// Lines end in CRLF or a bare LF; empty lines before the request line are
// skipped. Bytes that can never begin a valid head are refused at once, not
// when the limit is reached.
ParseStatus parse_request(std::string_view data, Request* out, size_t* used,
                          size_t limit = kMaxRequestHead);

// The status code a parse failure is answered with.
int status_of(ParseStatus status);

struct Response {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  std::string body;
  std::string extra_headers;  // whole header lines, each ending in CRLF
};

// The reason phrase of the status codes the API uses ("OK", "Not Found").
const char* reason_phrase(int status);

// Status line, Content-Type, Content-Length, Cache-Control, Connection
// (close or keep-alive), the extra headers, a blank line, the body.
std::string serialize_response(const Response& response, bool close);

// A plain-text response whose body is `message` and a line feed.
Response text_response(int status, std::string_view message);

// a and b equal but for the letter case of ASCII letters (header names,
// schemes).
bool equals_nocase(std::string_view a, std::string_view b);

}  // namespace api
