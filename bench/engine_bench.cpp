// The whole per-batch path of a worker for each engine: scan a batch of the
// built-in test job (with a main-network nBits) against a difficulty-1 share target, then verify any
// candidate with the reference engine; and the same at a difficulty where
// every hash is a share. items_per_second is nonces per second.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "mining/engine.h"
#include "mining/header.h"
#include "mining/test_job.h"
#include "mining/kernels/kernel.h"

namespace {

using mining::EngineChoice;

void worker_batches(benchmark::State& state, EngineChoice choice) {
  mining::Job job = mining::make_test_job();
  job.nbits = 0x1d00ffff;  // a real network target: candidates are rare, as in mining
  mining::Worker worker;
  mining::HashEngine engine(worker, choice);
  engine.prime(job);
  const mining::u256 share = mining::diff1_target();
  mining::u256 net;
  mining::target_from_compact(net, job.nbits);
  mining::Hit hits[mining::kScanBatch];
  uint32_t nonce = 0;
  uint64_t found = 0;
  for (auto _ : state) {
    uint32_t hashed = 0;
    found += engine.scan(nonce, mining::kScanBatch, share, net, hits, &hashed);
    nonce += mining::kScanBatch;
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * mining::kScanBatch);
}

// A pool's tiny difficulty (4.66e-10: about every other hash is a share),
// with a main-network target or regtest's, which every share meets: the
// batches as a worker scans them while the found-share queue has room
// (every hit hashed again and returned) and once it is full (hits counted
// and block candidates looked for in a second pass; on regtest, every hit
// counted from the one pass).
void flood_batches(benchmark::State& state, EngineChoice choice, mining::HitsKept keep, uint32_t nbits) {
  mining::Job job = mining::make_test_job();
  job.nbits = nbits;
  mining::Worker worker;
  mining::HashEngine engine(worker, choice);
  engine.prime(job);
  mining::u256 share;
  mining::target_from_diff(share, 4.66e-10);  // about one hash in two is a share
  mining::u256 net;
  mining::target_from_compact(net, job.nbits);
  mining::Hit hits[mining::kScanBatch];
  mining::UnkeptHits counted;
  uint32_t nonce = 0;
  uint64_t found = 0;
  for (auto _ : state) {
    uint32_t hashed = 0;
    found += engine.scan(nonce, mining::kScanBatch, share, net, hits, &hashed, keep, &counted);
    nonce += mining::kScanBatch;
  }
  benchmark::DoNotOptimize(found);
  benchmark::DoNotOptimize(counted);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * mining::kScanBatch);
}

const bool registered = [] {
  benchmark::RegisterBenchmark("worker/ref", worker_batches, EngineChoice{mining::EngineKind::kReference, nullptr});
  benchmark::RegisterBenchmark("worker/evp", worker_batches, EngineChoice{mining::EngineKind::kMidstate, nullptr});
  for (const mining::kernels::Kernel* k : mining::kernels::compiled_kernels())
    if (k->supported())
      benchmark::RegisterBenchmark((std::string("worker/") + k->name).c_str(), worker_batches,
                                   EngineChoice{mining::EngineKind::kKernel, k});
  // What --engine fast runs, named after the kernel the measurement picked.
  EngineChoice fast{};
  if (mining::choose_engine("fast", &fast) == mining::ChoiceStatus::kOk && fast.kernel)
    benchmark::RegisterBenchmark((std::string("worker/fast:") + fast.kernel->name).c_str(), worker_batches,
                                 fast);
  if (fast.kernel) {
    const struct {
      const char* name;
      mining::HitsKept keep;
      uint32_t nbits;
    } floods[] = {{"flood/room", mining::HitsKept::kAll, 0x1d00ffff},
                  {"flood/full", mining::HitsKept::kBlocks, 0x1d00ffff},
                  {"flood/full-regtest", mining::HitsKept::kNone, 0x207fffff}};
    for (const auto& f : floods)
      benchmark::RegisterBenchmark((std::string(f.name) + ":" + fast.kernel->name).c_str(), flood_batches, fast,
                                   f.keep, f.nbits);
  }
  return true;
}();

}  // namespace
