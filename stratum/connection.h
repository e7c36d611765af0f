// One pool connection as the code above the transport sees it: send a whole
// line, read one line, wait for something to read, shut down. Whoever opens
// a connection owns it (a std::unique_ptr<Connection>): the live session,
// the side check of the primary and the wizard's connection test each hold
// their own, and destroying it closes everything it holds. The socket and
// TLS implementation is stratum/transport.h; tests put a scripted one in its
// place.
//
// Threads: the owner uses it alone until a session starts; then the message
// reader reads (read_line, wait_readable) while the session thread writes
// (send_line) and finally calls shutdown() to wake the reader. The owner
// destroys it only after the reader has finished.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "stratum/network.h"

namespace stratum {

// Size of the buffer the line reader fills: at most 8191 line bytes and a NUL.
inline constexpr size_t kLineBufferSize = 8192;

// A stop that comes while a line is partly sent lets the rest of it follow
// while the peer keeps taking it: the wait ends once kFinishLineMs pass with
// no byte going out, and kFinishLineCapMs after the stop at the latest. A
// miner's CPUs are all busy hashing, so the network thread may be slow to
// run; a pool that is still reading gets the whole line.
inline constexpr int kFinishLineMs = 500;
inline constexpr int kFinishLineCapMs = 3000;

// How a read, write or wait on the connection ended.
enum class NetEnd {
  kOk,        // the line was read / every byte went out / something can be read
  kClosed,    // the peer closed, or the connection failed
  kTimedOut,  // no line within the time given / no progress for kWriteStallMs
  kStopped,   // the stop flag was set
};

// One line read into a buffer of kLineBufferSize bytes.
struct LineRead {
  int len = -1;        // the line's length without its line feed; -1 unless end is kOk
  int32_t over = 0;    // 1 when the line was longer than 8191 bytes and was cut
  NetEnd end = NetEnd::kClosed;
};

class Connection {
 public:
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  virtual ~Connection() = default;

  // Sends the NUL-terminated `text` whole: kOk when every byte went out
  // (also for an empty text), kTimedOut when the peer took nothing for
  // kWriteStallMs, kStopped, or kClosed. A stop before the first byte sends
  // nothing; one after it lets the line finish as long as the peer
  // takes it (kFinishLineMs, kFinishLineCapMs; it still returns kStopped), so a pool that reads is never left a cut line.
  virtual NetEnd send_line(const char* text, const std::atomic<int32_t>& stop = g_stop) = 0;

  // Reads one line, waiting at most `timeout_ms` for it (< 0: no limit). The
  // line feed is not stored, a carriage return before it is. A line longer
  // than 8191 bytes is cut to its first 8191, the rest up to its line feed is
  // dropped. Bytes after the line feed stay for the next read, from
  // whichever thread.
  virtual LineRead read_line(char* buf, int timeout_ms = -1, const std::atomic<int32_t>& stop = g_stop) = 0;

  // Reads exactly `count` bytes into `buf` (a message body whose length the
  // peer announced), first those read ahead, waiting at most `timeout_ms` in
  // all (< 0: no limit). kOk once all are there. `got`, when given, says how
  // many were stored however it ended (a body that runs to the peer's close).
  virtual NetEnd read_bytes(char* buf, size_t count, int timeout_ms, const std::atomic<int32_t>& stop = g_stop,
                            size_t* got = nullptr) = 0;
  // Waits at most `timeout_ms` (< 0: no limit) until a read would find
  // something: kOk when data or the end of the stream waits (a read then
  // returns at least part of a line, or the close), kTimedOut, kStopped, or
  // kClosed when the wait itself failed. Takes no line: what it had to
  // receive to know stays read ahead for the next read.
  virtual NetEnd wait_readable(int timeout_ms, const std::atomic<int32_t>& stop = g_stop) = 0;

  // Ends our side only: no more writes (a TLS close_notify, then the end of
  // the stream), while what was sent still reaches the peer and its answer
  // can still be read. A close with the peer's lines unread would reset the
  // connection instead, and the bytes not yet delivered would be lost.
  virtual void close_write() = 0;
  // Bytes sent that the peer has not taken yet (-1 where the system does
  // not say): once 0 after close_write, a close loses nothing sent.
  virtual long unsent() const = 0;
  // Shuts the connection down both ways, so a reader waiting in read_line
  // or wait_readable returns; everything stays allocated until destruction.
  virtual void shutdown() = 0;

  // Whether the first bytes a plain connection received look like a TLS
  // record (the server expects TLS), and whether it received anything: for
  // telling an operator that a plain connection went to a TLS port.
  virtual bool peer_spoke_tls() const = 0;
  virtual bool received_anything() const = 0;
};

// After close_write: waits while the peer's system is still taking what was
// sent (unsent() going down), so that the close that follows loses none of
// it. Gives up once `stall_ms` pass with nothing more taken, or `cap_ms`
// after the start; returns at once when nothing is left or the system does
// not say.
void wait_until_taken(const Connection& conn, int stall_ms, int cap_ms);

}  // namespace stratum
