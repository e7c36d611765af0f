// The time from a worker finding a share to its mining.submit line being
// written: the found-share queue's hand-off to a waiting session thread, the
// submit line, the ledger entry and the write to a local socket. Reported as
// the median and the 99th percentile of the delay, in microseconds.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "mining/found_share.h"
#include "platform/clock.h"
#include "stratum/credentials.h"
#include "stratum/submit.h"
#include "stratum/submit_ledger.h"

namespace {

int g_out = -1;

stratum::NetEnd write_to_socket(const char* line) {
  const size_t n = std::strlen(line);
  return send(g_out, line, n, MSG_NOSIGNAL) == static_cast<ssize_t>(n) ? stratum::NetEnd::kOk
                                                                          : stratum::NetEnd::kClosed;
}

void find_to_submit(benchmark::State& state) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
    state.SkipWithError("socketpair");
    return;
  }
  g_out = ends[0];
  // The pool's end reads everything, so writes never wait for room.
  std::thread pool([&] {
    char buf[65536];
    while (read(ends[1], buf, sizeof buf) > 0) {
    }
  });
  std::strcpy(stratum::g_worker, "vrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnjmc53w.bench");
  mining::Job job{};
  std::strcpy(job.job_id, "4f1a");
  std::strcpy(job.ntime_hex, "65a1b2c3");
  job.en2_len = 8;
  const uint8_t digest[32] = {};

  std::vector<double> delays_us;
  delays_us.reserve(1 << 16);
  for (auto _ : state) {
    // A worker finds a share at a moment the session thread does not expect.
    std::thread worker([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      mining::g_found_shares.push(mining::make_found_share(job, 0x1234, digest, false));
    });
    mining::FoundShare share;
    while (!mining::g_found_shares.pop(&share, std::chrono::milliseconds(20))) {
    }
    stratum::submit_found(share, write_to_socket);
    delays_us.push_back(static_cast<double>(platform::steady_ns() - share.found_ns) / 1000.0);
    worker.join();
    stratum::g_submits.clear();
  }
  shutdown(ends[0], SHUT_RDWR);
  pool.join();
  close(ends[0]);
  close(ends[1]);

  std::sort(delays_us.begin(), delays_us.end());
  state.counters["median_us"] = delays_us[delays_us.size() / 2];
  state.counters["p99_us"] = delays_us[delays_us.size() * 99 / 100];
}

}  // namespace

BENCHMARK(find_to_submit)->Iterations(2000)->UseRealTime();
