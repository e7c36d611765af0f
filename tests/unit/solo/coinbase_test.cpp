#include "solo/coinbase.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "address/bech32.h"
#include "mining/header.h"
#include "mining/hex.h"
#include "mining/sha256d.h"
#include "template_fixture.h"

namespace solo {
namespace {

std::string hex(const std::vector<uint8_t>& bytes) {
  std::string out(2 * bytes.size() + 1, '\0');
  mining::bytes_to_hex(bytes.data(), bytes.size(), out.data());
  out.resize(2 * bytes.size());
  return out;
}

BlockTemplate fixture() {
  const std::string text = solo_test::template_text();
  BlockTemplate t;
  std::string why;
  EXPECT_TRUE(read_template_text(text.data(), text.size(), &t, &why)) << why;
  return t;
}

address::WitnessProgram program_of(const char* addr) {
  char hrp[address::kHrpBufferSize];
  char err[address::kAddressErrorSize];
  address::WitnessProgram p;
  EXPECT_EQ(address::decode_witness_address(addr, hrp, &p, err), address::kAddressValid) << addr << ": " << err;
  return p;
}

TEST(HeightPush, IsTheScriptNumberANodeExpects) {
  // Small heights are the opcodes OP_1..OP_16; others one minimal push,
  // with a zero byte where the top bit would read as a sign.
  const struct {
    int64_t height;
    const char* push;
  } cases[] = {{1, "51"},         {16, "60"},         {17, "0111"},       {127, "017f"},
               {128, "028000"},   {255, "02ff00"},    {256, "020001"},    {32767, "02ff7f"},
               {32768, "03008000"}, {500000, "0320a107"}, {8388608, "0400008000"}};
  for (const auto& c : cases) EXPECT_EQ(hex(height_push(c.height)), c.push) << c.height;
}

TEST(CoinbaseBranch, FoldsToTheMerkleRootOverAllTransactions) {
  for (size_t n = 0; n <= 9; ++n) {
    BlockTemplate t;
    std::vector<std::array<uint8_t, 32>> all(1);
    all[0].fill(0xc0);  // the coinbase's txid
    for (size_t i = 0; i < n; ++i) {
      TemplateTx tx;
      std::memset(tx.txid, static_cast<int>(i + 1), 32);
      t.txs.push_back(tx);
      std::array<uint8_t, 32> h;
      std::memcpy(h.data(), tx.txid, 32);
      all.push_back(h);
    }
    uint8_t want[32];
    merkle_root(all, want);
    uint8_t root[32];
    std::memcpy(root, all[0].data(), 32);
    for (const auto& step : coinbase_branch(t)) {
      uint8_t pair[64];
      std::memcpy(pair, root, 32);
      std::memcpy(pair + 32, step.data(), 32);
      mining::dsha_evp(pair, sizeof pair, root);
    }
    EXPECT_EQ(std::memcmp(root, want, 32), 0) << n << " transactions";
  }
}

// The BIP-173 and BIP-350 test vectors' scripts.
TEST(PayoutScript, IsTheOutputScriptTheAddressEncodes) {
  const struct {
    const char* address;
    const char* script;
  } cases[] = {
      {"BC1QW508D6QEJXTDG4Y5R3ZARVARY0C5XW7KV8F3T4", "0014751e76e8199196d454941c45d1b3a323f1433bd6"},
      {"tb1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3q0sl5k7",
       "00201863143c14c5166804bd19203356da136c985678cd4d27a1b8c6329604903262"},
      {"tb1pqqqqp399et2xygdj5xreqhjjvcmzhxw4aywxecjdzew6hylgvsesf3hn0c",
       "5120000000c4a5cad46221b2a187905e5266362b99d5e91c6ce24d165dab93e86433"},
  };
  for (const auto& c : cases) {
    uint8_t script[address::kMaxOutputScript];
    const size_t n = address::output_script(program_of(c.address), script);
    EXPECT_EQ(hex(std::vector<uint8_t>(script, script + n)), c.script) << c.address;
  }
}

TEST(Coinbase, ScriptSigStaysWithinTheLimitAndBeginsWithTheHeight) {
  BlockTemplate t = fixture();
  const auto payout = program_of("tb1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3q0sl5k7");
  for (int64_t height : {1, 16, 17, 500000, 2147483647}) {
    t.height = height;
    for (const std::string& text : {std::string(), std::string("rig1"), std::string(200, 'x')}) {
      const Coinbase cb = build_coinbase(t, payout, text);
      // version, one input, null prevout, then the scriptSig's length.
      ASSERT_GT(cb.head.size(), 42u);
      const size_t length = cb.head[41];
      EXPECT_LE(length, kMaxScriptSig);
      EXPECT_GE(length, 2u);
      const std::vector<uint8_t> height_bytes = height_push(height);
      EXPECT_EQ(std::vector<uint8_t>(cb.head.begin() + 42, cb.head.begin() + 42 + height_bytes.size()),
                height_bytes);
      // What follows the extranonce: the text push and the sequence.
      EXPECT_EQ(cb.head.size() - 42 + kExtranonceBytes + (cb.text_kept ? 1 + cb.text_kept : 0), length);
      EXPECT_EQ(cb.text_kept, text.size() < 75 ? text.size() : cb.text_kept);
    }
  }
}

// The whole block as sent: the header's merkle root is over the coinbase
// without its witness; the coinbase carries the reserved value; the witness
// commitment is the one over the wtxids.
TEST(Block, IsCompleteWithWitnessAndCommitment) {
  const BlockTemplate t = fixture();
  const auto payout = program_of("tb1pqqqqp399et2xygdj5xreqhjjvcmzhxw4aywxecjdzew6hylgvsesf3hn0c");
  const Coinbase cb = build_coinbase(t, payout, "solo");
  mining::Job job = make_job(t, cb, "7");
  EXPECT_STREQ(job.job_id, "7");
  EXPECT_EQ(job.en2_len, kExtranonceBytes);
  for (int i = 0; i < kExtranonceBytes; ++i) job.en2[i] = static_cast<uint8_t>(0x11 * (i + 1));
  const std::vector<uint8_t> block = build_block(t, job, 0x01020304);

  // Header: version, previous hash in internal order, time, bits, nonce.
  ASSERT_GT(block.size(), 81u);
  EXPECT_EQ(block[0], 0x00);
  EXPECT_EQ(block[3], 0x20);
  EXPECT_EQ(std::memcmp(block.data() + 4, t.prev, 32), 0);
  EXPECT_EQ(block[68], 0x64);  // 1700000100 = 0x6553f164, little-endian
  EXPECT_EQ(block[72], 0xff);
  EXPECT_EQ(block[75], 0x20);
  EXPECT_EQ(block[76], 0x04);
  EXPECT_EQ(block[81 - 1], 3);  // transactions: the coinbase and two

  // The coinbase with witness, and without it for its txid.
  std::vector<uint8_t> plain(job.coinb1, job.coinb1 + job.coinb1_len);
  plain.insert(plain.end(), job.en2, job.en2 + kExtranonceBytes);
  plain.insert(plain.end(), job.coinb2, job.coinb2 + job.coinb2_len);
  std::vector<uint8_t> with_witness(plain.begin(), plain.begin() + 4);
  with_witness.insert(with_witness.end(), {0x00, 0x01});
  with_witness.insert(with_witness.end(), plain.begin() + 4, plain.end() - 4);
  with_witness.push_back(1);
  with_witness.push_back(32);
  with_witness.insert(with_witness.end(), 32, 0);
  with_witness.insert(with_witness.end(), plain.end() - 4, plain.end());
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + 81, block.begin() + 81 + static_cast<long>(with_witness.size())),
            with_witness);
  uint8_t cb_txid[32], cb_wtxid[32];
  bool witness = false;
  ASSERT_TRUE(transaction_ids(with_witness.data(), with_witness.size(), cb_txid, cb_wtxid, &witness));
  EXPECT_TRUE(witness);

  std::vector<std::array<uint8_t, 32>> ids(1);
  std::memcpy(ids[0].data(), cb_txid, 32);
  std::vector<std::array<uint8_t, 32>> wids(1);  // the coinbase's own counts as zero
  for (const TemplateTx& tx : t.txs) {
    std::array<uint8_t, 32> a, b;
    std::memcpy(a.data(), tx.txid, 32);
    std::memcpy(b.data(), tx.wtxid, 32);
    ids.push_back(a);
    wids.push_back(b);
  }
  uint8_t root[32];
  merkle_root(ids, root);
  EXPECT_EQ(std::memcmp(block.data() + 36, root, 32), 0) << "merkle root";

  uint8_t wroot_and_reserved[64] = {};
  merkle_root(wids, wroot_and_reserved);
  uint8_t commitment[32];
  mining::dsha_evp(wroot_and_reserved, sizeof wroot_and_reserved, commitment);
  std::vector<uint8_t> commitment_output = {0, 0, 0, 0, 0, 0, 0, 0, 38, 0x6a, 0x24, 0xaa, 0x21, 0xa9, 0xed};
  commitment_output.insert(commitment_output.end(), commitment, commitment + 32);
  const std::string coinbase_hex = hex(plain);
  EXPECT_NE(coinbase_hex.find(hex(commitment_output)), std::string::npos) << "witness commitment";

  // The payout output: all of coinbasevalue to the address's script.
  std::vector<uint8_t> payout_output;
  for (int i = 0; i < 8; ++i) payout_output.push_back(static_cast<uint8_t>(t.coinbase_value >> (8 * i)));
  payout_output.push_back(34);
  payout_output.insert(payout_output.end(), {0x51, 0x20});
  payout_output.insert(payout_output.end(), payout.program, payout.program + 32);
  EXPECT_NE(coinbase_hex.find(hex(payout_output)), std::string::npos) << "payout";

  // The template's transactions follow, as given.
  std::vector<uint8_t> rest;
  for (const TemplateTx& tx : t.txs) rest.insert(rest.end(), tx.data.begin(), tx.data.end());
  EXPECT_EQ(std::vector<uint8_t>(block.end() - static_cast<long>(rest.size()), block.end()), rest);
  EXPECT_EQ(block.size(), 81 + with_witness.size() + rest.size());
}

TEST(Block, WithoutSegwitHasNeitherCommitmentNorWitness) {
  BlockTemplate t = fixture();
  t.segwit = false;
  t.txs.clear();
  const Coinbase cb = build_coinbase(t, program_of("BC1QW508D6QEJXTDG4Y5R3ZARVARY0C5XW7KV8F3T4"), "");
  const mining::Job job = make_job(t, cb, "1");
  const std::vector<uint8_t> block = build_block(t, job, 0);
  EXPECT_EQ(block.size(), 81u + job.coinb1_len + kExtranonceBytes + job.coinb2_len);
  EXPECT_EQ(hex(block).find("6a24aa21a9ed"), std::string::npos);
}

}  // namespace
}  // namespace solo
