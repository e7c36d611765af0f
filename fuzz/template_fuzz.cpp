// libFuzzer target for the reading of a node's block template: every input
// goes through read_template_text, and a template it takes is built into a
// coinbase, a job and a whole block, whose bounds are checked. libFuzzer
// hands over a heap block of exactly `size` bytes, so AddressSanitizer
// reports any read past it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "address/bech32.h"
#include "mining/job.h"
#include "solo/block_template.h"
#include "solo/coinbase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  solo::BlockTemplate t;
  std::string why;
  if (!solo::read_template_text(reinterpret_cast<const char*>(data), size, &t, &why)) {
    if (why.empty()) __builtin_trap();  // every refusal has its reason
    return 0;
  }
  if (t.height < 1 || t.coinbase_value < 0 || t.txs.size() > solo::kMaxTemplateTransactions) __builtin_trap();
  address::WitnessProgram payout;
  payout.version = 1;
  payout.length = 32;
  const solo::Coinbase cb = solo::build_coinbase(t, payout, std::string(size % 120, 't'));
  if (cb.head.size() > 1024 || cb.tail.size() > 1024) __builtin_trap();
  const mining::Job job = solo::make_job(t, cb, "1");
  if (job.merkle_count < 0 || job.merkle_count > 64) __builtin_trap();
  const std::vector<uint8_t> block = solo::build_block(t, job, 0);
  size_t txs = 0;
  for (const solo::TemplateTx& tx : t.txs) txs += tx.data.size();
  if (block.size() < 80 + txs) __builtin_trap();
  return 0;
}
