// Single-thread nonce rate of each compiled kernel: full batches with the
// limit a share target of difficulty 1 or more gives (max_word7 0), as the
// workers scan them. items_per_second is nonces per second.
#include <array>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "mining/kernels/kernel.h"

namespace {

using mining::kernels::Kernel;
using mining::kernels::kMaxBatch;

void scan_batches(benchmark::State& state, const Kernel* kernel) {
  if (!kernel->supported()) {
    state.SkipWithError("this CPU lacks the kernel's instructions");
    return;
  }
  std::array<uint8_t, 80> header;
  for (size_t i = 0; i < header.size(); ++i) header[i] = static_cast<uint8_t>(i * 37 + 11);
  mining::kernels::PreparedHeader prepared;
  mining::kernels::prepare_header(header.data(), &prepared);
  std::array<uint32_t, kMaxBatch> hits;
  uint32_t nonce = 0;
  uint64_t found = 0;
  for (auto _ : state) {
    // Batches start at multiples of kMaxBatch, so none crosses 0xFFFFFFFF.
    found += kernel->scan(prepared, nonce, kMaxBatch, 0, hits.data());
    nonce += kMaxBatch;
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMaxBatch);
}

// Every compiled kernel, and as scan/fast:NAME the one the start-up
// measurement picks here (what --engine fast runs).
const bool registered = [] {
  for (const Kernel* k : mining::kernels::compiled_kernels()) {
    benchmark::RegisterBenchmark((std::string("scan/") + k->name).c_str(), scan_batches, k);
  }
  if (const Kernel* best = mining::kernels::best_kernel()) {
    benchmark::RegisterBenchmark((std::string("scan/fast:") + best->name).c_str(), scan_batches, best);
  }
  return true;
}();

}  // namespace
