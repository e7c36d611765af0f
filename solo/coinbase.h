// The coinbase transaction a template is mined with, the job the workers
// hash, and the whole block sent back: BIP34 height, the extranonce in the
// scriptSig, the payout output, the BIP141 witness commitment and the
// coinbase's witness reserved value, the coinbase's merkle branch.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "address/bech32.h"
#include "mining/job.h"
#include "solo/block_template.h"

namespace solo {

// Extranonce bytes in the scriptSig: the workers' extranonce2.
inline constexpr int32_t kExtranonceBytes = 8;
// The consensus limit on a coinbase scriptSig.
inline constexpr size_t kMaxScriptSig = 100;

// The BIP34 height as the script pushes it: OP_1..OP_16 for 1 to 16, else
// one push of the minimal little-endian number.
std::vector<uint8_t> height_push(int64_t height);

// The merkle root of hashes (internal byte order), pairing an odd last one
// with itself; the one hash itself for a single one.
void merkle_root(std::vector<std::array<uint8_t, 32>> level, uint8_t root[32]);

// The hashes folded with the coinbase's txid, level by level, to give the
// merkle root over [coinbase, txs...].
std::vector<std::array<uint8_t, 32>> coinbase_branch(const BlockTemplate& t);

// The BIP141 commitment: the witness merkle root over [zero, wtxids...]
// hashed with the 32 zero bytes of the reserved value.
void witness_commitment(const BlockTemplate& t, uint8_t out[32]);

// The coinbase without its witness, split around the extranonce.
struct Coinbase {
  std::vector<uint8_t> head;  // up to and with the extranonce's push opcode
  std::vector<uint8_t> tail;  // after the extranonce: text, sequence, outputs, lock time
  size_t text_kept = 0;       // bytes of the text that fitted into the scriptSig
};

// Builds the coinbase paying t.coinbase_value to `payout` with `text` in the
// scriptSig (cut to what the 100-byte limit leaves).
Coinbase build_coinbase(const BlockTemplate& t, const address::WitnessProgram& payout, const std::string& text);

// The job for the workers: the coinbase around an empty extranonce1 and an
// 8-byte extranonce2, the branch, the header fields; job_id as given.
mining::Job make_job(const BlockTemplate& t, const Coinbase& cb, const char* job_id);

// The whole block, serialised with witness, for a job the workers hashed:
// header for `nonce` (with the job's extranonce2 bytes), the coinbase with
// its witness reserved value when the template has segwit, the template's
// transactions.
std::vector<uint8_t> build_block(const BlockTemplate& t, const mining::Job& job, uint32_t nonce);

// Bitcoin's variable-length integer.
void put_varint(std::vector<uint8_t>& out, uint64_t v);

}  // namespace solo
