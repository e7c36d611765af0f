// A Connection (stratum/connection.h) that plays a script in place of a
// socket: the lines a pool sends, then how the stream ends; every line the
// code under test sends is recorded. For the handshake and the message
// reader without a server.
#pragma once

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "stratum/connection.h"

namespace stratum {

class ScriptedConnection final : public Connection {
 public:
  // `incoming`: the pool's lines, without their line feeds; `end`: what a
  // read gets after the last (kClosed, kTimedOut).
  explicit ScriptedConnection(std::vector<std::string> incoming, NetEnd end = NetEnd::kClosed)
      : incoming_(std::move(incoming)), end_(end) {}

  NetEnd send_line(const char* text, const std::atomic<int32_t>& stop) override {
    if (stop.load()) return NetEnd::kStopped;
    if (shut_) return NetEnd::kClosed;
    sent.emplace_back(text);
    return NetEnd::kOk;
  }

  LineRead read_line(char* buf, int /*timeout_ms*/, const std::atomic<int32_t>& stop) override {
    LineRead out;
    if (stop.load()) {
      out.end = NetEnd::kStopped;
    } else if (shut_ || next_ >= incoming_.size()) {
      out.end = shut_ ? NetEnd::kClosed : end_;
    } else {
      const std::string& line = incoming_[next_++];
      const size_t kept = line.size() < kLineBufferSize - 1 ? line.size() : kLineBufferSize - 1;
      std::memcpy(buf, line.data(), kept);
      buf[kept] = '\0';
      out.len = static_cast<int>(kept);
      out.over = kept < line.size() ? 1 : 0;
      out.end = NetEnd::kOk;
    }
    return out;
  }

  // A pool speaks in lines: a body read is not part of any script.
  NetEnd read_bytes(char* /*buf*/, size_t /*count*/, int /*timeout_ms*/, const std::atomic<int32_t>& stop,
                    size_t* got) override {
    if (got != nullptr) *got = 0;
    return stop.load() ? NetEnd::kStopped : NetEnd::kClosed;
  }

  NetEnd wait_readable(int /*timeout_ms*/, const std::atomic<int32_t>& stop) override {
    if (stop.load()) return NetEnd::kStopped;
    return next_ < incoming_.size() || shut_ ? NetEnd::kOk : end_;
  }

  void close_write() override { write_closed = true; }
  long unsent() const override { return unsent_bytes ? unsent_bytes() : 0; }
  void shutdown() override { shut_ = true; }
  bool peer_spoke_tls() const override { return false; }
  bool received_anything() const override { return next_ > 0; }

  // The lines read so far.
  size_t lines_read() const { return next_; }

  std::vector<std::string> sent;  // every line sent, line feed included
  bool write_closed = false;      // close_write was called
  std::function<long()> unsent_bytes;  // what unsent() says (0 when unset)

 private:
  std::vector<std::string> incoming_;
  NetEnd end_;
  size_t next_ = 0;
  bool shut_ = false;
};

}  // namespace stratum
