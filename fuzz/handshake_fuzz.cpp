// libFuzzer target for the handshake: the input's first byte chooses the
// extensions asked for (bit 0 version rolling, so a mining.configure reply
// comes first; bit 1 suggest_difficulty; bit 2 extranonce.subscribe), the
// rest is the byte stream the pool sends. A writer thread pushes it through
// one end of a socketpair and shuts its side down; the other end is the plain
// connection of slot 0, and do_subscribe_authorize runs on the calling thread
// over it: the configure, subscribe and authorize replies, notifications
// before them, reply ids of any kind (1e300, text, repeated members), and
// whatever the pool cuts short.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mining/version_rolling.h"
#include "stratum/handshake.h"
#include "stratum/network.h"
#include "stratum/transport.h"

namespace {

void write_stream(int fd, const uint8_t* data, size_t size) {
  size_t sent = 0;
  while (sent < size) {
    const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the handshake's end is gone
    sent += static_cast<size_t>(n);
  }
  // The miner's requests stay readable in this end's buffer; only our side
  // of the stream ends.
  shutdown(fd, SHUT_WR);
}

// What a successful handshake hands to the session must be usable as it stands.
void check(const stratum::Subscription& sub) {
  const mining::Extranonce& x = sub.extranonce;
  if (x.en1_len < 0 || x.en1_len > mining::kMaxExtranonce || x.en2_len < 1 || x.en2_len > mining::kMaxExtranonce)
    __builtin_trap();
  if ((sub.version_mask & ~mining::kVersionRollingRequest) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  stratum::g_extensions.version_rolling = (data[0] & 1) != 0;
  stratum::g_extensions.suggest_difficulty = (data[0] & 2) != 0 ? 0.001 : 0.0;
  stratum::g_extensions.extranonce_subscribe = (data[0] & 4) != 0;

  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) std::abort();
  std::unique_ptr<stratum::Connection> conn = stratum::net_adopt_plain(ends[0]);

  std::thread writer(write_stream, ends[1], data + 1, size - 1);
  std::atomic<int32_t> stop{0};
  stratum::HandshakeSettings settings;
  settings.endpoint = "fuzz:3333";
  settings.reply_timeout_ms = 5000;  // the stream always ends first
  settings.stop = &stop;
  std::vector<std::string> kept;
  stratum::Subscription sub;
  const int ok = stratum::do_subscribe_authorize(*conn, "vrc1wallet.fuzz", "x", &kept, &sub, settings);
  if (ok) check(sub);
  if (kept.size() > stratum::kMaxKeptNotifications) __builtin_trap();
  // Closing the handshake's end first lets a writer still sending fail at once.
  conn.reset();
  writer.join();
  close(ends[1]);
  return 0;
}
