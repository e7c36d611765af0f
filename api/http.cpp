#include "api/http.h"

#include <cctype>

namespace api {

bool equals_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

namespace {

// RFC 9110 token characters: field names and methods.
bool is_tchar(unsigned char c) {
  if (std::isalnum(c)) return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
    case '-': case '.': case '^': case '_': case '`': case '|': case '~':
      return true;
    default:
      return false;
  }
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A field value may hold visible characters, blanks and bytes >= 0x80.
bool is_value_char(unsigned char c) { return c == '\t' || (c >= 0x20 && c != 0x7f); }

std::string_view trim(std::string_view v) {
  while (!v.empty() && is_blank(v.front())) v.remove_prefix(1);
  while (!v.empty() && is_blank(v.back())) v.remove_suffix(1);
  return v;
}

// Whether `text` can still grow into a request line: a method of token
// characters, then visible characters and single blanks.
bool plausible_line_start(std::string_view text) {
  if (text.empty()) return true;
  if (!is_tchar(static_cast<unsigned char>(text[0]))) return false;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c != ' ' && (c < 0x21 || c > 0x7e) && c != '\r') return false;
  }
  return true;
}

// One line of `data` from `pos`: its text without the ending, and where the
// next line starts. False when no line ending has arrived yet.
bool next_line(std::string_view data, size_t pos, std::string_view* line, size_t* next) {
  const size_t lf = data.find('\n', pos);
  if (lf == std::string_view::npos) return false;
  size_t end = lf;
  if (end > pos && data[end - 1] == '\r') --end;
  *line = data.substr(pos, end - pos);
  *next = lf + 1;
  return true;
}

ParseStatus parse_request_line(std::string_view line, Request* out) {
  const size_t sp1 = line.find(' ');
  if (sp1 == std::string_view::npos) return ParseStatus::kBadRequest;
  const size_t sp2 = line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
    return ParseStatus::kBadRequest;
  const std::string_view method = line.substr(0, sp1);
  const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string_view version = line.substr(sp2 + 1);
  if (method.empty()) return ParseStatus::kBadRequest;
  for (char c : method)
    if (!is_tchar(static_cast<unsigned char>(c))) return ParseStatus::kBadRequest;
  for (char c : target)
    if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7e) return ParseStatus::kBadRequest;
  // A server accepts the absolute form (what clients send to a proxy) too:
  // the path is what follows the authority.
  std::string_view path = target;
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (path.size() >= scheme.size() && equals_nocase(path.substr(0, scheme.size()), scheme)) {
      const size_t slash = path.find('/', scheme.size());
      path = slash == std::string_view::npos ? std::string_view("/") : path.substr(slash);
    }
  }
  if (path.empty() || path[0] != '/') return ParseStatus::kBadRequest;
  if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || !std::isdigit(static_cast<unsigned char>(version[5])) ||
      version[6] != '.' || !std::isdigit(static_cast<unsigned char>(version[7])))
    return ParseStatus::kBadRequest;
  if (version[5] != '1' || (version[7] != '0' && version[7] != '1')) return ParseStatus::kBadVersion;
  out->method = std::string(method);
  out->path = std::string(path.substr(0, path.find('?')));
  out->minor_version = version[7] - '0';
  return ParseStatus::kComplete;
}

// One header field line into the request. `keep_alive` collects an explicit
// keep-alive for HTTP/1.0.
ParseStatus parse_field(std::string_view line, Request* out, bool* seen_authorization, bool* keep_alive) {
  const size_t colon = line.find(':');
  if (colon == 0 || colon == std::string_view::npos) return ParseStatus::kBadRequest;
  const std::string_view name = line.substr(0, colon);
  for (char c : name)
    if (!is_tchar(static_cast<unsigned char>(c))) return ParseStatus::kBadRequest;  // also a folded line
  const std::string_view value = trim(line.substr(colon + 1));
  for (char c : value)
    if (!is_value_char(static_cast<unsigned char>(c))) return ParseStatus::kBadRequest;

  if (equals_nocase(name, "authorization")) {
    // Two credentials would leave it open which one was meant.
    if (*seen_authorization) return ParseStatus::kBadRequest;
    *seen_authorization = true;
    out->authorization = std::string(value);
  } else if (equals_nocase(name, "connection")) {
    std::string_view rest = value;
    while (!rest.empty()) {
      const size_t comma = rest.find(',');
      const std::string_view option = trim(rest.substr(0, comma));
      if (equals_nocase(option, "close")) out->close = true;
      if (equals_nocase(option, "keep-alive")) *keep_alive = true;
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
  } else if (equals_nocase(name, "content-length")) {
    if (value.empty()) return ParseStatus::kBadRequest;
    bool zero = true;
    for (char c : value) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return ParseStatus::kBadRequest;
      if (c != '0') zero = false;
    }
    if (!zero) return ParseStatus::kBodyNotAllowed;
  } else if (equals_nocase(name, "transfer-encoding")) {
    return ParseStatus::kBodyNotAllowed;
  }
  return ParseStatus::kComplete;
}

}  // namespace

ParseStatus parse_request(std::string_view data, Request* out, size_t* used, size_t limit) {
  size_t pos = 0;
  while (pos < data.size() && (data[pos] == '\r' || data[pos] == '\n')) {
    if (pos >= limit) return ParseStatus::kBadRequest;  // nothing but empty lines
    if (data[pos] == '\r' && pos + 1 == data.size()) return ParseStatus::kIncomplete;  // CR of a CRLF
    if (data[pos] == '\r' && data[pos + 1] != '\n') break;
    pos += data[pos] == '\r' ? 2 : 1;
  }
  if (pos >= limit) return ParseStatus::kBadRequest;  // nothing but empty lines

  Request request;
  std::string_view line;
  size_t next = 0;
  if (!next_line(data, pos, &line, &next)) {
    const std::string_view partial = data.substr(pos);
    if (!plausible_line_start(partial)) return ParseStatus::kBadRequest;
    return data.size() >= limit ? ParseStatus::kUriTooLong : ParseStatus::kIncomplete;
  }
  if (next > limit) return ParseStatus::kUriTooLong;
  if (line.find('\r') != std::string_view::npos) return ParseStatus::kBadRequest;
  ParseStatus status = parse_request_line(line, &request);
  if (status != ParseStatus::kComplete) return status;

  bool seen_authorization = false;
  bool keep_alive = false;
  for (pos = next;;) {
    if (!next_line(data, pos, &line, &next))
      return data.size() >= limit ? ParseStatus::kHeadTooLarge : ParseStatus::kIncomplete;
    if (next > limit) return ParseStatus::kHeadTooLarge;
    if (line.find('\r') != std::string_view::npos) return ParseStatus::kBadRequest;
    pos = next;
    if (line.empty()) break;
    status = parse_field(line, &request, &seen_authorization, &keep_alive);
    if (status != ParseStatus::kComplete) return status;
  }
  if (request.minor_version == 0 && !keep_alive) request.close = true;
  *out = std::move(request);
  *used = pos;
  return ParseStatus::kComplete;
}

int status_of(ParseStatus status) {
  switch (status) {
    case ParseStatus::kUriTooLong:
      return 414;
    case ParseStatus::kHeadTooLarge:
      return 431;
    case ParseStatus::kBodyNotAllowed:
      return 413;
    case ParseStatus::kBadVersion:
      return 505;
    default:
      return 400;
  }
}

const char* reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
  }
}

std::string serialize_response(const Response& response, bool close) {
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + reason_phrase(response.status) + "\r\n";
  out += "Content-Type: " + response.content_type + "\r\n";
  out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  out += "Cache-Control: no-store\r\n";
  out += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
  out += response.extra_headers;
  out += "\r\n";
  out += response.body;
  return out;
}

Response text_response(int status, std::string_view message) {
  Response r;
  r.status = status;
  r.body = std::string(message) + "\n";
  return r;
}

}  // namespace api
