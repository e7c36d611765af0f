#include "solo/rpc_client.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/clock.h"
#include "stratum/transport.h"

namespace solo {

NodeSettings g_node_settings;

namespace {

using stratum::NetEnd;

CallEnd from_net(NetEnd end) {
  switch (end) {
    case NetEnd::kOk:
      return CallEnd::kOk;
    case NetEnd::kTimedOut:
      return CallEnd::kTimedOut;
    case NetEnd::kStopped:
      return CallEnd::kStopped;
    case NetEnd::kClosed:
      break;
  }
  return CallEnd::kLost;
}

// Milliseconds left before a deadline, at least 1 (< 0 deadline: no limit).
int left_ms(int64_t deadline) {
  if (deadline < 0) return -1;
  const int64_t left = deadline - platform::steady_ms();
  return left < 1 ? 1 : static_cast<int>(left);
}

bool same_ignoring_case(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

// The value of a header line "Name: value" when it is `name` (lowercase), or null.
const char* header_value(const char* line, const char* name) {
  const size_t n = std::strlen(name);
  if (std::strlen(line) <= n || line[n] != ':' || !same_ignoring_case(line, name, n)) return nullptr;
  const char* v = line + n + 1;
  while (*v == ' ' || *v == '\t') ++v;
  return v;
}

// A line without its carriage return.
int read_line(stratum::Connection& conn, char* buf, int64_t deadline, const std::atomic<int32_t>& stop, CallEnd* end) {
  const stratum::LineRead r = conn.read_line(buf, left_ms(deadline), stop);
  *end = from_net(r.end);
  if (r.end != NetEnd::kOk) return -1;
  int len = r.len;
  if (len > 0 && buf[len - 1] == '\r') buf[--len] = '\0';
  if (r.over) {
    *end = CallEnd::kLost;
    return -1;
  }
  return len;
}

// Reads a chunked body into out.
CallEnd read_chunked(stratum::Connection& conn, int64_t deadline, const std::atomic<int32_t>& stop, std::string* out,
                     std::string* why) {
  char line[stratum::kLineBufferSize];
  CallEnd end = CallEnd::kOk;
  for (;;) {
    if (read_line(conn, line, deadline, stop, &end) < 0) return end;
    char* stop_at = nullptr;
    const unsigned long long size = std::strtoull(line, &stop_at, 16);
    if (stop_at == line || (*stop_at != '\0' && *stop_at != ';' && *stop_at != ' ')) {
      *why = "a malformed chunk size";
      return CallEnd::kLost;
    }
    if (size > kMaxReplyBody - out->size()) {
      *why = "a reply larger than " + std::to_string(kMaxReplyBody >> 20) + " MiB";
      return CallEnd::kLost;
    }
    if (size == 0) break;
    const size_t at = out->size();
    out->resize(at + size);
    end = from_net(conn.read_bytes(out->data() + at, size, left_ms(deadline), stop));
    if (end != CallEnd::kOk) return end;
    if (read_line(conn, line, deadline, stop, &end) != 0) return end == CallEnd::kOk ? CallEnd::kLost : end;
  }
  // Trailer lines up to the empty one.
  for (int i = 0; i < kMaxHeaderLines; ++i) {
    const int len = read_line(conn, line, deadline, stop, &end);
    if (len < 0) return end;
    if (len == 0) return CallEnd::kOk;
  }
  *why = "too many trailer lines";
  return CallEnd::kLost;
}

// Reads a body that runs to the node's close of the connection (a reply
// without a length on a connection it said it closes), at most kMaxReplyBody.
CallEnd read_to_close(stratum::Connection& conn, int64_t deadline, const std::atomic<int32_t>& stop, std::string* out,
                      std::string* why) {
  constexpr size_t kStep = 64 * 1024;
  for (;;) {
    const size_t at = out->size();
    const size_t room = kMaxReplyBody + 1 - at;
    const size_t want = room < kStep ? room : kStep;
    out->resize(at + want);
    size_t got = 0;
    const NetEnd end = conn.read_bytes(out->data() + at, want, left_ms(deadline), stop, &got);
    out->resize(at + got);
    if (out->size() > kMaxReplyBody) {
      *why = "a reply larger than " + std::to_string(kMaxReplyBody >> 20) + " MiB";
      return CallEnd::kLost;
    }
    if (end == NetEnd::kClosed) return CallEnd::kOk;
    if (end != NetEnd::kOk) return from_net(end);
  }
}

}  // namespace

std::string base64(const std::string& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                       static_cast<uint8_t>(bytes[i + 2]);
    for (int k = 18; k >= 0; k -= 6) out += kAlphabet[(v >> k) & 63];
  }
  if (i + 1 == bytes.size()) {
    const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string authorization(const NodeSettings& settings, std::string* why) {
  std::string pair = settings.user + ":" + settings.password;
  if (!settings.cookie_file.empty()) {
    std::ifstream in(settings.cookie_file, std::ios::binary);
    char text[512] = {};
    if (in) in.read(text, sizeof text - 1);
    std::string cookie(text, static_cast<size_t>(in.gcount()));
    const size_t eol = cookie.find_first_of("\r\n");
    if (eol != std::string::npos) cookie.resize(eol);
    if (cookie.find(':') == std::string::npos) {
      *why = "cannot read the cookie file " + settings.cookie_file + " (user:password expected)";
      return "";
    }
    pair = cookie;
  }
  return "Basic " + base64(pair);
}

CallEnd read_http_reply(stratum::Connection& conn, int timeout_ms, const std::atomic<int32_t>& stop, HttpReply* out,
                        bool* keep_alive, std::string* why) {
  const int64_t deadline = timeout_ms < 0 ? -1 : platform::steady_ms() + timeout_ms;
  char line[stratum::kLineBufferSize];
  CallEnd end = CallEnd::kOk;
  if (read_line(conn, line, deadline, stop, &end) < 0) return end;
  int minor = 0, status = 0;
  if (std::sscanf(line, "HTTP/1.%d %d", &minor, &status) != 2 || status < 100 || status > 999) {
    *why = "a reply that is not HTTP";
    return CallEnd::kLost;
  }
  *keep_alive = minor >= 1;
  long long length = -1;
  bool chunked = false;
  for (int i = 0;; ++i) {
    if (i == kMaxHeaderLines) {
      *why = "too many header lines";
      return CallEnd::kLost;
    }
    const int len = read_line(conn, line, deadline, stop, &end);
    if (len < 0) return end;
    if (len == 0) break;
    if (const char* v = header_value(line, "content-length")) {
      char* stop_at = nullptr;
      length = std::strtoll(v, &stop_at, 10);
      if (stop_at == v || length < 0) {
        *why = "a malformed Content-Length";
        return CallEnd::kLost;
      }
    } else if (const char* v = header_value(line, "transfer-encoding")) {
      chunked = std::strstr(v, "chunked") != nullptr;
    } else if (const char* v = header_value(line, "connection")) {
      if (same_ignoring_case(v, "close", 5)) *keep_alive = false;
      if (same_ignoring_case(v, "keep-alive", 10)) *keep_alive = true;
    }
  }
  out->status = status;
  out->body.clear();
  if (chunked) return read_chunked(conn, deadline, stop, &out->body, why);
  if (length < 0) {
    // A node that closes the connection after each reply may send no length:
    // the body is what comes before the close.
    if (!*keep_alive) return read_to_close(conn, deadline, stop, &out->body, why);
    // A refusal (401 and the like) may come without a body or its length:
    // it is taken as empty, on a connection that is not used again. A
    // result without a length on a kept-alive connection is not taken.
    if (status != 200) {
      *keep_alive = false;
      return CallEnd::kOk;
    }
    *why = "a reply without Content-Length";
    return CallEnd::kLost;
  }
  if (static_cast<unsigned long long>(length) > kMaxReplyBody) {
    *why = "a reply larger than " + std::to_string(kMaxReplyBody >> 20) + " MiB";
    return CallEnd::kLost;
  }
  out->body.resize(static_cast<size_t>(length));
  return from_net(conn.read_bytes(out->body.data(), out->body.size(), left_ms(deadline), stop));
}

RpcClient::RpcClient(const stratum::Endpoint& ep, const std::atomic<int32_t>& stop) : ep_(ep), stop_(stop) {}

RpcClient::~RpcClient() { close(); }

void RpcClient::close() {
  conn_.reset();
}

bool RpcClient::open(std::string* why) {
  if (!conn_) conn_ = stratum::net_connect(ep_, stop_, why);
  return conn_ != nullptr;
}

CallEnd RpcClient::post(const std::string& body, int timeout_ms, HttpReply* out, std::string* why) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    why->clear();
    const bool reused = conn_ != nullptr;
    if (!open(why)) return CallEnd::kNoConnect;
    std::string auth_why;
    const std::string auth = authorization(g_node_settings, &auth_why);
    if (auth.empty()) {
      *why = auth_why;
      close();
      return CallEnd::kNoConnect;
    }
    std::string request = "POST / HTTP/1.1\r\nHost: ";
    const bool bracket = std::strchr(ep_.host, ':') != nullptr;  // an IPv6 address
    if (bracket) request += '[';
    request += ep_.host;
    if (bracket) request += ']';
    request += ':';
    request += std::to_string(ep_.port);
    request += "\r\nAuthorization: ";
    request += auth;
    request += "\r\nContent-Type: application/json\r\nConnection: keep-alive\r\nContent-Length: ";
    request += std::to_string(body.size());
    request += "\r\n\r\n";
    request += body;
    const NetEnd sent = conn_->send_line(request.c_str(), stop_);
    bool keep_alive = false;
    CallEnd end = from_net(sent);
    if (end == CallEnd::kOk) end = read_http_reply(*conn_, timeout_ms, stop_, out, &keep_alive, why);
    if (end == CallEnd::kOk) {
      if (!keep_alive) close();
      return end;
    }
    close();
    // A kept-alive connection the node closed since the last call: once more
    // on a fresh one. Anything else is the answer.
    if (!(reused && end == CallEnd::kLost && why->empty())) return end;
  }
  return CallEnd::kLost;
}

const stratum::JsonValue* member(const stratum::JsonValue* object, const char* key) {
  if (!object || object->type != stratum::J_OBJ) return nullptr;
  for (int32_t i = 0; i < object->count; ++i)
    if (std::strcmp(object->pairs[i].key, key) == 0) return object->pairs[i].val;
  return nullptr;
}

RpcResult rpc_call(RpcClient& client, const char* method, const std::string& params, int timeout_ms) {
  static std::atomic<uint64_t> next_id{1};
  RpcResult r;
  const std::string body = "{\"jsonrpc\":\"1.0\",\"id\":" + std::to_string(next_id.fetch_add(1)) +
                           ",\"method\":\"" + method + "\",\"params\":" + params + "}";
  HttpReply reply;
  r.end = client.post(body, timeout_ms, &reply, &r.why);
  if (r.end != CallEnd::kOk) {
    r.kind = RpcResult::kTransport;
    return r;
  }
  if (reply.status == 401 || reply.status == 403) {
    r.kind = RpcResult::kAuth;
    r.why = reply.status == 401 ? "401 Unauthorized" : "403 Forbidden";
    return r;
  }
  r.kind = RpcResult::kBadReply;
  r.tree = stratum::json_parse_tree(reply.body.data(), static_cast<uint32_t>(reply.body.size()), kMaxReplyString);
  if (!r.tree || r.tree->type != stratum::J_OBJ) {
    r.why = "HTTP " + std::to_string(reply.status) + " without a JSON-RPC reply";
    return r;
  }
  const stratum::JsonValue* error = member(r.tree.get(), "error");
  if (error && error->type == stratum::J_OBJ) {
    r.kind = RpcResult::kError;
    const stratum::JsonValue* code = member(error, "code");
    const stratum::JsonValue* message = member(error, "message");
    if (code && code->type == stratum::J_NUM && code->num > -1e9 && code->num < 1e9)
      r.code = static_cast<int64_t>(code->num);
    if (message && message->type == stratum::J_STR) r.message.assign(message->str, message->count > 200 ? 200 : message->count);
    return r;
  }
  const stratum::JsonValue* result = member(r.tree.get(), "result");
  if (!result) {
    r.why = "a JSON-RPC reply without a result";
    return r;
  }
  r.kind = RpcResult::kOk;
  r.result = result;
  return r;
}

}  // namespace solo
