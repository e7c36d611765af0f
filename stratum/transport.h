// The connection to the Stratum server: open a plain or verified-TLS
// connection for an endpoint slot of N, write a whole line, read one line.
//
// Threads: net_connect, net_close and net_start_tls run on the session thread
// (or the wizard's connection test) while no other thread uses the slot.
// During a session one thread reads the slot (net_readline) while another
// writes to it (net_write) and finally calls net_shutdown to wake the reader;
// that pairing is safe for plain and TLS connections alike.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stratum/network.h"

namespace stratum {

// Size of the buffer net_readline fills: at most 8191 line bytes and a NUL.
inline constexpr size_t kLineBufferSize = 8192;

// Connects slot 0 or 1 to the endpoint `ep` (the session passes N.ep[slot],
// the wizard's connection test its own), trying the resolved addresses in order
// (each at most 10 s; g_stop abandons the wait within 0.5 s). For a TLS
// endpoint the server's certificate chain and host name (or IP address) must
// verify; there is no plaintext fallback. Returns 1 with N.sock[slot] set
// (and g_ssl[slot] for TLS), 0 with nothing of the attempt left open.
int net_connect(int slot, const Endpoint& ep);

// Runs the verified TLS client handshake over the connected socket
// N.sock[slot], checking the certificate against `host`. net_connect calls it
// for TLS endpoints; it is public so the name checks can be exercised with
// names the local resolver does not know. 1 with g_ssl[slot] set; 0 with the
// socket closed and N.sock[slot] = kInvalidSocket.
int net_start_tls(int slot, const char* host);

// Sends the NUL-terminated `text` whole. 1 when every byte went out (also for
// an empty text), 0 on failure.
int net_write(int slot, const char* text);

// Reads one line into `buf` (kLineBufferSize bytes) and returns its length,
// or -1 when the connection failed or was closed. The line feed is not
// stored, a carriage return before it is. A line longer than 8191 bytes is
// cut to its first 8191, the rest up to its line feed is dropped and `over`
// is set to 1; otherwise `over` is 0. Bytes after the line feed stay for the
// next read of this slot, from whichever thread.
int net_readline(int slot, char* buf, int32_t& over);

// The handshake's line read: 1 when a line was read (cut or not), 0 when
// net_readline returned -1.
int read_line(int slot, char* buf);

// Shuts the slot's socket down both ways, so a reader blocked in
// net_readline returns -1. The socket stays allocated until net_close.
void net_shutdown(int slot);

// Tears the slot's connection down: shuts the TLS session down and frees it,
// clears g_ssl[slot], closes the socket and sets N.sock[slot] to
// kInvalidSocket. Call only after the slot's reader has finished.
void net_close(int slot);

}  // namespace stratum
