// A node's getblocktemplate result read into a checked record: every field
// the miner uses is present, of its type and within its bounds, and every
// transaction's data parses and hashes to the txid and hash the node gave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mining/targets.h"
#include "stratum/json_reader.h"

namespace solo {

// Transactions of one template taken at most.
inline constexpr size_t kMaxTemplateTransactions = 100000;
// The highest target any network allows (regtest's limit, 0x7fffff * 2^232).
mining::u256 max_target();

struct TemplateTx {
  std::vector<uint8_t> data;  // the serialisation as given (with witness when it has one)
  uint8_t txid[32];           // internal byte order (the hex reversed)
  uint8_t wtxid[32];
  int64_t fee = -1;           // -1 when the node gave none
  bool witness = false;
};

struct BlockTemplate {
  uint32_t version = 0;
  uint8_t prev[32] = {};      // the previous block's hash, internal byte order
  uint32_t bits = 0;
  mining::u256 target{};
  int64_t height = 0;
  int64_t coinbase_value = 0;
  uint32_t curtime = 0;
  uint32_t mintime = 0;
  bool segwit = false;        // commitment and witness go in: the rules name segwit, or the
                              // transactions carry witness data
  std::string longpollid;     // empty when the node offers no long poll
  std::vector<TemplateTx> txs;
  // Transactions left out because their data was longer than the reply's
  // string limit (kMaxReplyString), with the ones after them, which may
  // depend on them; their fees are already taken off coinbase_value.
  size_t left_out = 0;
};

// Reads a getblocktemplate result. False with the reason in *why.
bool read_template(const stratum::JsonValue* result, BlockTemplate* out, std::string* why);

// The same from the text of a whole JSON-RPC reply or a bare result object.
bool read_template_text(const char* text, size_t len, BlockTemplate* out, std::string* why);

// Hex text of exactly 2*n digits into n bytes; false on any other text.
bool hex_bytes(const char* text, size_t text_len, uint8_t* out, size_t n);

// Parses a transaction serialisation (with or without witness) and writes
// its txid (over the serialisation without witness) and wtxid, both in
// internal byte order; *witness says whether it carried witness data. False
// when the bytes are not exactly one transaction.
bool transaction_ids(const uint8_t* data, size_t len, uint8_t txid[32], uint8_t wtxid[32], bool* witness);

}  // namespace solo
