#include "mining/benchmark.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "mining/extranonce.h"
#include "mining/found_share.h"
#include "mining/state.h"
#include "mining/workers.h"
#include "platform/clock.h"

namespace mining {

int run_benchmark(int threads, double seconds) {
  // No worker runs yet: the job is written straight into G. nbits 0xffffffff
  // has exponent 255 and a network target of zero, so nothing is a block.
  Job job{};
  std::strcpy(job.job_id, "bench");
  std::strcpy(job.ntime_hex, "00000000");
  job.nbits = 0xffffffffu;
  G.job = job;
  G.job_gen.exchange(1);
  G.has_job.exchange(1);
  G.share_target = diff1_target();
  G.share_diff = 1.0;
  set_extranonce(Extranonce{});  // four zero bytes of extranonce1, four of extranonce2

  WorkerSet set = spawn_workers(threads);
  const int64_t t0 = platform::now_seconds();
  while (static_cast<double>(platform::now_seconds() - t0) < seconds) {
    platform::sleep_ms(1000);
    g_found_shares.clear();  // shares at difficulty 1 are dropped; nothing is sent
  }
  stop_workers(set);

  const uint64_t h = G.hashes.load();
  double elapsed = static_cast<double>(platform::now_seconds() - t0);
  if (elapsed <= 0) elapsed = 1.0;
  std::printf("benchmark: threads=%d hashes=%" PRIu64 " seconds=%.1f hashrate=%.1f H/s\n", threads, h,
              elapsed, static_cast<double>(h) / elapsed);
  return 0;
}

}  // namespace mining
