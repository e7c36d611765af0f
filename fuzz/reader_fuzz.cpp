// libFuzzer target for the message reader: the input is the byte stream a
// pool sends on the live connection. A writer thread pushes it through one
// end of a socketpair in uneven pieces and closes that end; the other end is
// the plain connection of slot 0, and net_reader_fn runs on the calling
// thread until it sees the end of the stream. Lines of any length and any
// bytes go through the line reader, the JSON reader and the notify,
// difficulty, extranonce and share-reply handlers. The process-wide records
// they write are reset before every input, so each input starts a session.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "mining/extranonce.h"
#include "mining/job.h"
#include "mining/state.h"
#include "mining/targets.h"
#include "stratum/network.h"
#include "stratum/session.h"
#include "stratum/transport.h"

namespace {

// Piece sizes the writer cycles through: single bytes, pieces that end just
// before or after the line limit and the read-ahead size, and small odd ones.
constexpr size_t kPieces[] = {1, 4093, 8191, 97, 16384, 2, 8193};

void write_stream(int fd, const uint8_t* data, size_t size) {
  size_t sent = 0;
  for (size_t i = 0; sent < size; ++i) {
    size_t want = kPieces[i % (sizeof kPieces / sizeof kPieces[0])];
    if (want > size - sent) want = size - sent;
    const ssize_t n = send(fd, data + sent, want, MSG_NOSIGNAL);
    if (n <= 0) break;  // the reader's end is gone
    sent += static_cast<size_t>(n);
  }
  close(fd);
}

void reset_session_state() {
  {
    std::lock_guard<std::mutex> guard(mining::G.lock);
    mining::G.job = mining::Job{};
    mining::G.share_diff = 1.0;
    mining::G.share_target = mining::diff1_target();
  }
  mining::G.has_job.store(0);
  mining::G.accepted.store(0);
  mining::G.rejected.store(0);
  mining::G.stale.store(0);
  mining::G.dup.store(0);
  mining::set_extranonce(mining::Extranonce{});
}

// What the reader published must be usable as it stands.
void check_session_state(const stratum::SessionLink& link) {
  if (link.alive.load() != 0) __builtin_trap();  // the reader's last act
  std::lock_guard<std::mutex> guard(mining::G.lock);
  if (mining::G.has_job.load()) {
    const mining::Job& job = mining::G.job;
    if (!job.valid || job.coinb1_len < 1 || job.coinb1_len > 1024 || job.coinb2_len < 1 ||
        job.coinb2_len > 1024 || job.merkle_count < 0 || job.merkle_count > 64 ||
        job.job_id[mining::kMaxJobId] != '\0' || job.job_id[0] == '\0' || job.ntime_hex[8] != '\0') {
      __builtin_trap();
    }
  }
  if (!(mining::G.share_diff > 0)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) std::abort();

  reset_session_state();
  std::unique_ptr<stratum::Connection> conn = stratum::net_adopt_plain(ends[0]);
  stratum::SessionLink link{*conn, "fuzz"};

  std::thread writer(write_stream, ends[1], data, size);
  stratum::net_reader_fn({}, link);
  check_session_state(link);
  // Closing the reader's end first lets a writer still sending fail at once.
  conn.reset();
  writer.join();

  return 0;
}
