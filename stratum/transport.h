// The connection to the Stratum server over TCP or verified TLS: open one
// for an endpoint, then send and read lines through it (stratum/connection.h).
// Each connection owns its socket, its TLS session, its read-ahead and the
// lock its TLS calls are made under, and closes them when it is destroyed.
//
// No call here waits long without looking at its stop flag: every wait on a
// pool connection is a poll of at most a second, and a name lookup is waited
// for in steps of a tenth of that, so a stop request (or a peer or resolver
// that went silent) never holds a thread for longer than that, whatever the
// pool or the network does.
//
// Threads: net_connect and net_start_tls run on the thread that will own the
// connection (the session thread, the primary-check thread, or the wizard's
// connection test). During a session one thread reads the connection while
// another writes to it and finally shuts it down to wake the reader; that
// pairing is safe for plain and TLS connections alike.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/net.h"
#include "stratum/connection.h"
#include "stratum/network.h"

namespace stratum {

// A write that sends nothing for this long gives up: the pool has stopped
// reading (its receive window is full) and will not start again.
inline constexpr int kWriteStallMs = 10000;

// Connects to the endpoint `ep` (the session passes N.ep[slot], the
// wizard's connection test its own): resolves the name (at most 10 s), then
// tries the addresses in order (each at most 10 s; `stop` abandons either
// wait within 0.5 s). For a TLS endpoint the server's certificate chain and
// host name (or IP address) must verify within g_timeouts.handshake_s; there
// is no plaintext fallback. Returns the connection (over a non-blocking
// socket), or null with nothing of the attempt left open.
// *why (when given) gets the reason of a failure, in words for the operator
// ("connection refused", "cannot resolve the name (no answer within 10 s)",
// "this server does not speak TLS (remove --tls)").
std::unique_ptr<Connection> net_connect(const Endpoint& ep, const std::atomic<int32_t>& stop = g_stop,
                                        std::string* why = nullptr);

// Runs the verified TLS client handshake over the connected socket `sock`,
// which it takes over, checking the certificate against `host`, within
// g_timeouts.handshake_s. net_connect calls it for TLS endpoints; it is
// public so the name checks can be exercised with names the local resolver
// does not know. The connection, or null with the socket closed.
std::unique_ptr<Connection> net_start_tls(platform::Socket sock, const char* host,
                                          const std::atomic<int32_t>& stop = g_stop, std::string* why = nullptr);

// A plain connection over the connected socket `sock`, which it takes over.
std::unique_ptr<Connection> net_adopt_plain(platform::Socket sock);

// Whether the server at `ep` answers a TLS ClientHello, found out on a
// connection of its own that is closed straight after: for telling an
// operator that a plain connection went to a TLS port. No certificate is
// looked at and nothing but the handshake is sent; the miner never mines on
// this connection.
bool net_server_speaks_tls(const Endpoint& ep, const std::atomic<int32_t>& stop = g_stop);

// The reason given when a plain connection went to a server that speaks TLS
// (`label` names it, "host:port"), in the words of the other reasons above.
std::string speaks_tls_reason(const std::string& label);

// Connection::send_line, 1 when every byte went out and 0 otherwise.
int net_write(Connection& conn, const char* text);

// Connection::read_line without a time limit: the length, or -1 when the
// connection closed or failed or a stop was requested.
int net_readline(Connection& conn, char* buf, int32_t& over);

}  // namespace stratum
