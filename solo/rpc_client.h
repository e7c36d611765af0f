// JSON-RPC over HTTP/1.1 to a node: one keep-alive connection per client,
// which the client owns (stratum/transport.h carries the bytes, plain or
// verified TLS), basic authentication from a user and password or the
// node's cookie file, and every reply bounded (status line, header lines,
// body) before it is parsed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "stratum/connection.h"
#include "stratum/json_reader.h"
#include "stratum/network.h"

namespace solo {

// The node's credentials and the coinbase text, from the settings table;
// written before any session starts, read by the session threads.
struct NodeSettings {
  std::string user;
  std::string password;
  std::string cookie_file;    // the node's .cookie; read again on every connection
  std::string coinbase_text;  // --coinbase-text
};
extern NodeSettings g_node_settings;

// The largest reply body taken from a node: a full template of a 4 MB-weight
// block in hex is well under it.
inline constexpr size_t kMaxReplyBody = 32u << 20;
// Decoded bytes kept of one JSON string of a reply: a transaction's data in
// hex (a transaction is at most 4 MB).
inline constexpr int32_t kMaxReplyString = 8 << 20;
// Header lines of one reply.
inline constexpr int kMaxHeaderLines = 100;

// "Basic <base64 of user:password>"; the cookie file's first line instead
// when a file is named ("" and *why set when it cannot be read).
std::string authorization(const NodeSettings& settings, std::string* why);

// Base64 (RFC 4648, with padding).
std::string base64(const std::string& bytes);

// One HTTP reply.
struct HttpReply {
  int status = 0;
  std::string body;
};

// How one call ended.
enum class CallEnd {
  kOk,        // a reply (any status) was read whole
  kNoConnect, // the connection could not be opened (why says why)
  kLost,      // the node closed or failed, or sent no well-formed HTTP
  kTimedOut,  // no whole reply within the time given
  kStopped,   // the stop flag was set
};

// Reads one HTTP reply from the connection: status line, headers
// (Content-Length, chunked, or a body up to the close on a connection the
// node closes), body of at most kMaxReplyBody bytes. *keep_alive says whether
// the connection may carry another request.
CallEnd read_http_reply(stratum::Connection& conn, int timeout_ms, const std::atomic<int32_t>& stop, HttpReply* out,
                        bool* keep_alive, std::string* why);

class RpcClient {
 public:
  RpcClient(const stratum::Endpoint& ep, const std::atomic<int32_t>& stop);
  ~RpcClient();
  RpcClient(const RpcClient&) = delete;
  RpcClient& operator=(const RpcClient&) = delete;

  // POSTs `body` and reads the reply within timeout_ms. A kept-alive
  // connection the node has closed meanwhile is opened again once.
  CallEnd post(const std::string& body, int timeout_ms, HttpReply* out, std::string* why);

  // Closes the connection (the next post opens a new one).
  void close();

  const stratum::Endpoint& endpoint() const { return ep_; }

 private:
  bool open(std::string* why);

  stratum::Endpoint ep_;
  const std::atomic<int32_t>& stop_;
  std::unique_ptr<stratum::Connection> conn_;  // null until opened, and after close()
};

// A JSON-RPC call's outcome, read from the reply.
struct RpcResult {
  enum Kind {
    kOk,         // `result` is the reply's result
    kError,      // the node answered with an error object: code and message
    kAuth,       // 401 or 403: the credentials
    kTransport,  // no reply: end and why say what happened
    kBadReply,   // a reply that is not JSON-RPC (why)
  };
  Kind kind = kTransport;
  CallEnd end = CallEnd::kLost;
  stratum::JsonTree tree;
  const stratum::JsonValue* result = nullptr;
  int64_t code = 0;
  std::string message;
  std::string why;
};

// Calls `method` with `params` (a JSON array text).
RpcResult rpc_call(RpcClient& client, const char* method, const std::string& params, int timeout_ms);

// The member named exactly `key` of a JSON object, or null.
const stratum::JsonValue* member(const stratum::JsonValue* object, const char* key);

}  // namespace solo
