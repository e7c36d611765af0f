// Small pieces the fuzz targets share.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include <stdlib.h>

namespace fuzz {

// Length of the next piece fgets would return from text[pos..size) with a
// buffer holding piece_max characters: up to and including a line feed, or
// piece_max characters, or the rest.
inline size_t fgets_piece(const char* text, size_t size, size_t pos, size_t piece_max) {
  size_t take = 0;
  while (take < piece_max && pos + take < size) {
    ++take;
    if (text[pos + take - 1] == '\n') break;
  }
  return take;
}

// A fresh private directory under $TMPDIR (or /tmp) named after the target;
// the fuzzer cannot run without one.
inline std::string make_temp_dir(const char* target) {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorn-" + target + ".XXXXXX";
  if (!mkdtemp(templ.data())) std::abort();
  return templ;
}

// How a StreamWriter ends its side of the stream once the bytes are out.
enum class StreamEnd { kShutdownWrite, kClose };

// One writer thread for the life of the fuzzer that pushes one input at a
// time into a socket, for targets whose code under test reads a connection
// on the calling thread. A thread per input would do, but AddressSanitizer
// keeps a little memory of every thread that ever ran, and a long run then
// grows without end.
class StreamWriter {
 public:
  // The process's writer; its thread is never joined (it waits for work
  // until the process ends).
  static StreamWriter& get() {
    static StreamWriter* const writer = new StreamWriter;
    return *writer;
  }

  // Starts writing [data, data + size) to fd in pieces of the sizes in
  // `pieces`, taken in turn (empty: as much as goes at once), then ends the
  // stream as `end` says. A write that fails (the reader's end is gone)
  // ends it early. The data must stay valid until wait() returns.
  void start(int fd, const uint8_t* data, size_t size, std::span<const size_t> pieces, StreamEnd end) {
    std::lock_guard<std::mutex> guard(lock_);
    job_ = Job{fd, data, size, pieces, end};
    pending_ = true;
    done_ = false;
    wake_.notify_all();
  }

  // Waits until the input started last is written and its end made.
  void wait() {
    std::unique_lock<std::mutex> guard(lock_);
    wake_.wait(guard, [this] { return done_; });
  }

 private:
  struct Job {
    int fd = -1;
    const uint8_t* data = nullptr;
    size_t size = 0;
    std::span<const size_t> pieces;
    StreamEnd end = StreamEnd::kClose;
  };

  StreamWriter() { std::thread([this] { run(); }).detach(); }

  static void write_all(const Job& job) {
    size_t sent = 0;
    for (size_t i = 0; sent < job.size; ++i) {
      size_t want = job.size - sent;
      if (!job.pieces.empty() && job.pieces[i % job.pieces.size()] < want) want = job.pieces[i % job.pieces.size()];
      const ssize_t n = send(job.fd, job.data + sent, want, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    if (job.end == StreamEnd::kClose)
      close(job.fd);
    else
      shutdown(job.fd, SHUT_WR);
  }

  void run() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> guard(lock_);
        wake_.wait(guard, [this] { return pending_; });
        job = job_;
        pending_ = false;
      }
      write_all(job);
      std::lock_guard<std::mutex> guard(lock_);
      done_ = true;
      wake_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  Job job_;
  bool pending_ = false;
  bool done_ = true;
};

}  // namespace fuzz
