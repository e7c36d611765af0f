// The connection to the Stratum server: open a plain or verified-TLS
// connection for an endpoint slot, write a whole line, read one line. The
// state of each slot is its record N.conn[slot] (stratum/connection.h).
//
// No call here waits long without looking at its stop flag: every wait on a
// pool connection is a poll of at most a second, and a name lookup is waited
// for in steps of a tenth of that, so a stop request (or a peer or resolver
// that went silent) never holds a thread for longer than that, whatever the
// pool or the network does.
//
// Threads: net_connect, net_close and net_start_tls run on the thread that
// owns the slot (the session thread, the primary-check thread on its slot, or
// the wizard's connection test) while no other thread uses the slot. During
// a session one thread reads the slot (net_read_line) while another writes
// to it (net_send_line) and finally calls net_shutdown to wake the reader;
// that pairing is safe for plain and TLS connections alike.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "stratum/network.h"

namespace stratum {

// Size of the buffer the line reader fills: at most 8191 line bytes and a NUL.
inline constexpr size_t kLineBufferSize = 8192;

// A write that sends nothing for this long gives up: the pool has stopped
// reading (its receive window is full) and will not start again.
inline constexpr int kWriteStallMs = 10000;

// How a read or write on the connection ended.
enum class NetEnd {
  kOk,        // the line was read / every byte went out
  kClosed,    // the peer closed, or the connection failed
  kTimedOut,  // no line within the time given / no progress for kWriteStallMs
  kStopped,   // the stop flag was set
};

// Connects slot 0 or 1 to the endpoint `ep` (the session passes N.ep[slot],
// the wizard's connection test its own): resolves the name (at most 10 s),
// then tries the addresses in order (each at most 10 s; `stop` abandons
// either wait within 0.5 s). For a TLS endpoint the server's certificate
// chain and host name (or IP address) must verify within
// g_timeouts.handshake_s; there is no plaintext fallback. Returns 1 with
// N.conn[slot].sock set (a non-blocking socket) and N.conn[slot].ssl for TLS,
// 0 with nothing of the attempt left open.
// *why (when given) gets the reason of a failure, in words for the operator
// ("connection refused", "cannot resolve the name (no answer within 10 s)",
// "this server does not speak TLS (remove --tls)").
int net_connect(int slot, const Endpoint& ep, const std::atomic<int32_t>& stop = g_stop,
                std::string* why = nullptr);

// Runs the verified TLS client handshake over the connected socket
// N.conn[slot].sock, checking the certificate against `host`, within
// g_timeouts.handshake_s. net_connect calls it for TLS endpoints; it is
// public so the name checks can be exercised with names the local resolver
// does not know. 1 with N.conn[slot].ssl set; 0 with the socket closed and
// N.conn[slot].sock = platform::kNoSocket.
int net_start_tls(int slot, const char* host, const std::atomic<int32_t>& stop = g_stop,
                  std::string* why = nullptr);

// Whether the first bytes a plain connection on the slot received look like
// a TLS record (the server expects TLS), and whether it received anything.
bool net_peer_spoke_tls(int slot);
bool net_received_anything(int slot);

// Whether the server at `ep` answers a TLS ClientHello, found out on a
// connection of its own that is closed straight after: for telling an
// operator that a plain connection went to a TLS port. No certificate is
// looked at and nothing but the handshake is sent; the miner never mines on
// this connection.
bool net_server_speaks_tls(const Endpoint& ep, const std::atomic<int32_t>& stop = g_stop);

// The reason given when a plain connection went to a server that speaks TLS
// (`label` names it, "host:port"), in the words of the other reasons above.
std::string speaks_tls_reason(const std::string& label);

// Sends the NUL-terminated `text` whole: kOk when every byte went out (also
// for an empty text), kTimedOut when the peer took nothing for
// kWriteStallMs, kStopped, or kClosed.
NetEnd net_send_line(int slot, const char* text, const std::atomic<int32_t>& stop = g_stop);

// The same, 1 when every byte went out and 0 otherwise.
int net_write(int slot, const char* text);

// One line read into `buf` (kLineBufferSize bytes).
struct LineRead {
  int len = -1;        // the line's length without its line feed; -1 unless end is kOk
  int32_t over = 0;    // 1 when the line was longer than 8191 bytes and was cut
  NetEnd end = NetEnd::kClosed;
};

// Reads one line, waiting at most `timeout_ms` for it (< 0: no limit). The
// line feed is not stored, a carriage return before it is. A line longer than
// 8191 bytes is cut to its first 8191, the rest up to its line feed is
// dropped. Bytes after the line feed stay for the next read of this slot,
// from whichever thread.
LineRead net_read_line(int slot, char* buf, int timeout_ms = -1,
                       const std::atomic<int32_t>& stop = g_stop);

// Reads exactly `count` bytes into `buf` (a message body whose length the
// peer announced), first those read ahead, waiting at most `timeout_ms` in
// all (< 0: no limit). kOk once all are there. `got`, when given, says how
// many were stored however it ended (a body that runs to the peer's close).
NetEnd net_read_bytes(int slot, char* buf, size_t count, int timeout_ms,
                      const std::atomic<int32_t>& stop = g_stop, size_t* got = nullptr);

// net_read_line without a time limit: the length, or -1 when the connection
// closed or failed or a stop was requested.
int net_readline(int slot, char* buf, int32_t& over);

// Shuts the slot's socket down both ways, so a reader waiting in
// net_read_line returns. The socket stays allocated until net_close.
void net_shutdown(int slot);

// Tears the slot's connection down: shuts the TLS session down and frees it,
// closes the socket and leaves N.conn[slot] empty (no socket, no session,
// nothing read ahead). Call only after the slot's reader has finished.
void net_close(int slot);

}  // namespace stratum
