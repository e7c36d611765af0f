#include "solo/coinbase.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "mining/bytes.h"
#include "mining/header.h"
#include "mining/sha256d.h"

namespace solo {

namespace {

using Hash = std::array<uint8_t, 32>;

Hash pair_hash(const Hash& a, const Hash& b) {
  uint8_t both[64];
  std::memcpy(both, a.data(), 32);
  std::memcpy(both + 32, b.data(), 32);
  Hash out;
  mining::dsha_evp(both, sizeof both, out.data());
  return out;
}

void put_le64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put_le32v(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The witness commitment output's script: OP_RETURN, a 36-byte push of the
// header aa21a9ed and the commitment.
constexpr uint8_t kCommitmentHeader[] = {0x6a, 0x24, 0xaa, 0x21, 0xa9, 0xed};

}  // namespace

void put_varint(std::vector<uint8_t>& out, uint64_t v) {
  if (v < 0xfd) {
    out.push_back(static_cast<uint8_t>(v));
  } else if (v <= 0xffff) {
    out.push_back(0xfd);
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  } else if (v <= 0xffffffffu) {
    out.push_back(0xfe);
    put_le32v(out, static_cast<uint32_t>(v));
  } else {
    out.push_back(0xff);
    put_le64(out, v);
  }
}

std::vector<uint8_t> height_push(int64_t height) {
  if (height >= 1 && height <= 16) return {static_cast<uint8_t>(0x50 + height)};
  std::vector<uint8_t> number;
  for (uint64_t v = static_cast<uint64_t>(height); v != 0; v >>= 8) number.push_back(static_cast<uint8_t>(v & 0xff));
  if (number.empty()) return {0x00};
  // A set top bit would make the number negative: one more byte.
  if (number.back() & 0x80) number.push_back(0x00);
  std::vector<uint8_t> out{static_cast<uint8_t>(number.size())};
  out.insert(out.end(), number.begin(), number.end());
  return out;
}

void merkle_root(std::vector<Hash> level, uint8_t root[32]) {
  if (level.empty()) {
    std::memset(root, 0, 32);
    return;
  }
  while (level.size() > 1) {
    if (level.size() % 2) level.push_back(level.back());
    std::vector<Hash> next;
    for (size_t i = 0; i < level.size(); i += 2) next.push_back(pair_hash(level[i], level[i + 1]));
    level.swap(next);
  }
  std::memcpy(root, level[0].data(), 32);
}

std::vector<Hash> coinbase_branch(const BlockTemplate& t) {
  // Level by level, position 0 is the (unknown) coinbase side; the branch
  // takes its partner, and the rest is hashed on.
  std::vector<Hash> others;
  for (const TemplateTx& tx : t.txs) {
    Hash h;
    std::memcpy(h.data(), tx.txid, 32);
    others.push_back(h);
  }
  std::vector<Hash> branch;
  while (!others.empty()) {
    branch.push_back(others[0]);
    std::vector<Hash> next;
    for (size_t i = 1; i < others.size(); i += 2)
      next.push_back(pair_hash(others[i], i + 1 < others.size() ? others[i + 1] : others[i]));
    others.swap(next);
  }
  return branch;
}

void witness_commitment(const BlockTemplate& t, uint8_t out[32]) {
  std::vector<Hash> leaves(1, Hash{});
  for (const TemplateTx& tx : t.txs) {
    Hash h;
    std::memcpy(h.data(), tx.wtxid, 32);
    leaves.push_back(h);
  }
  uint8_t both[64] = {};
  merkle_root(leaves, both);  // the reserved value (zeros) follows
  mining::dsha_evp(both, sizeof both, out);
}

Coinbase build_coinbase(const BlockTemplate& t, const address::WitnessProgram& payout, const std::string& text) {
  Coinbase cb;
  const std::vector<uint8_t> height = height_push(t.height);
  // scriptSig: height, the extranonce push, then the text as one push.
  const size_t fixed = height.size() + 1 + kExtranonceBytes;
  size_t room = kMaxScriptSig - fixed;
  room = room > 1 ? room - 1 : 0;  // the text's push opcode
  if (room > 75) room = 75;       // one direct push
  cb.text_kept = text.size() < room ? text.size() : room;
  const size_t script_len = fixed + (cb.text_kept ? 1 + cb.text_kept : 0);

  put_le32v(cb.head, 1);  // version
  cb.head.push_back(1);   // one input: the null prevout
  cb.head.insert(cb.head.end(), 32, 0x00);
  put_le32v(cb.head, 0xffffffffu);
  put_varint(cb.head, script_len);
  cb.head.insert(cb.head.end(), height.begin(), height.end());
  cb.head.push_back(static_cast<uint8_t>(kExtranonceBytes));

  if (cb.text_kept) {
    cb.tail.push_back(static_cast<uint8_t>(cb.text_kept));
    cb.tail.insert(cb.tail.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(cb.text_kept));
  }
  put_le32v(cb.tail, 0xffffffffu);  // sequence
  cb.tail.push_back(t.segwit ? 2 : 1);
  put_le64(cb.tail, static_cast<uint64_t>(t.coinbase_value));
  uint8_t script[address::kMaxOutputScript];
  const size_t n = address::output_script(payout, script);
  put_varint(cb.tail, n);
  cb.tail.insert(cb.tail.end(), script, script + n);
  if (t.segwit) {
    put_le64(cb.tail, 0);
    uint8_t commitment[32];
    witness_commitment(t, commitment);
    cb.tail.push_back(static_cast<uint8_t>(sizeof kCommitmentHeader + 32));
    cb.tail.insert(cb.tail.end(), kCommitmentHeader, kCommitmentHeader + sizeof kCommitmentHeader);
    cb.tail.insert(cb.tail.end(), commitment, commitment + 32);
  }
  put_le32v(cb.tail, 0);  // lock time
  return cb;
}

mining::Job make_job(const BlockTemplate& t, const Coinbase& cb, const char* job_id) {
  mining::Job job{};
  std::snprintf(job.job_id, sizeof job.job_id, "%s", job_id);
  // The header takes each 4-byte word of this field reversed.
  for (int k = 0; k < 8; ++k)
    for (int j = 0; j < 4; ++j) job.prevhash[4 * k + 3 - j] = t.prev[4 * k + j];
  std::memcpy(job.coinb1, cb.head.data(), cb.head.size());
  job.coinb1_len = static_cast<int32_t>(cb.head.size());
  std::memcpy(job.coinb2, cb.tail.data(), cb.tail.size());
  job.coinb2_len = static_cast<int32_t>(cb.tail.size());
  const std::vector<Hash> branch = coinbase_branch(t);
  for (size_t i = 0; i < branch.size() && i < 64; ++i) std::memcpy(job.merkle_branch[i], branch[i].data(), 32);
  job.merkle_count = static_cast<int32_t>(branch.size());
  job.version = t.version;
  const uint32_t time = t.curtime;
  for (int i = 0; i < 4; ++i) job.ntime[i] = static_cast<uint8_t>(time >> (24 - 8 * i));
  std::snprintf(job.ntime_hex, sizeof job.ntime_hex, "%08x", time);
  job.nbits = t.bits;
  job.en1_len = 0;
  job.en2_len = kExtranonceBytes;
  job.valid = 1;
  return job;
}

std::vector<uint8_t> build_block(const BlockTemplate& t, const mining::Job& job, uint32_t nonce) {
  uint8_t header[mining::kHeaderSize];
  mining::build_header(job, nonce, header);
  std::vector<uint8_t> block(header, header + sizeof header);
  put_varint(block, t.txs.size() + 1);
  // The coinbase: version, then (with segwit) marker and flag, the body as
  // hashed, the witness reserved value, the lock time.
  std::vector<uint8_t> plain(job.coinb1, job.coinb1 + job.coinb1_len);
  plain.insert(plain.end(), job.en1, job.en1 + job.en1_len);
  plain.insert(plain.end(), job.en2, job.en2 + job.en2_len);
  plain.insert(plain.end(), job.coinb2, job.coinb2 + job.coinb2_len);
  if (!t.segwit) {
    block.insert(block.end(), plain.begin(), plain.end());
  } else {
    block.insert(block.end(), plain.begin(), plain.begin() + 4);
    block.push_back(0x00);
    block.push_back(0x01);
    block.insert(block.end(), plain.begin() + 4, plain.end() - 4);
    block.push_back(1);   // one witness item
    block.push_back(32);  // of 32 bytes: the reserved value
    block.insert(block.end(), 32, 0x00);
    block.insert(block.end(), plain.end() - 4, plain.end());
  }
  for (const TemplateTx& tx : t.txs) block.insert(block.end(), tx.data.begin(), tx.data.end());
  return block;
}

}  // namespace solo
