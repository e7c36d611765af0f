// One pool connection: everything that belongs to one endpoint slot while it
// is connected, in one record (the socket, the TLS session, the bytes read
// ahead, the lock that serialises TLS calls). N holds one per slot
// (stratum/network.h); stratum/transport.cpp is the only code that uses the
// fields, apart from tests that look at what a connect or a close left.
//
// Threads: the thread that connects the slot (the session thread, the
// primary-check thread on slot 0, the wizard's connection test) owns the
// record until the session starts; then the message reader reads through it
// while the session thread writes, and only `ssl_lock` orders the two. It
// is emptied again by whoever tears the connection down, after the reader
// has finished.
#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <memory>
#include <mutex>

#include "platform/net.h"

namespace stratum {

// An SSL session owns its state through SSL_free.
struct SslFree {
  void operator()(SSL* ssl) const;
};
using SslPtr = std::unique_ptr<SSL, SslFree>;

struct Connection {
  // The connected, non-blocking socket; kNoSocket while the slot is closed
  // and after a TLS setup on it failed.
  platform::Socket sock = platform::kNoSocket;

  // The TLS session, null for a plain connection. Set only once the server's
  // certificate and name were verified; freed (after a close_notify) when the
  // connection is torn down. Every SSL call on it is made under `ssl_lock`.
  SslPtr ssl;
  std::mutex ssl_lock;

  // Bytes received but not yet handed out as a line. Only the slot's current
  // reader touches them (the handshake on the connecting thread, then the
  // message reader, which starts after the handshake's last read); a connect
  // and a close empty them while no reader runs.
  char read_ahead[16 * 1024];  // one maximal TLS record
  size_t read_begin = 0;
  size_t read_end = 0;

  // The first bytes a plain connection received, to recognise a TLS server
  // that a plain client is talking to. Same owner as the read-ahead.
  unsigned char first_bytes[8];
  size_t first_count = 0;
};

}  // namespace stratum
