#include "solo/block_template.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "solo/rpc_client.h"
#include "template_fixture.h"

namespace solo {
namespace {

using solo_test::template_text;

TEST(BlockTemplate, ReadsEveryFieldAndChecksEachTransaction) {
  const std::string text = template_text();
  BlockTemplate t;
  std::string why;
  ASSERT_TRUE(read_template_text(text.data(), text.size(), &t, &why)) << why;
  EXPECT_EQ(t.version, 0x20000000u);
  EXPECT_EQ(t.prev[0], 0x06);  // internal order: the hex reversed
  EXPECT_EQ(t.prev[31], 0x0f);
  EXPECT_EQ(t.bits, 0x207fffffu);
  EXPECT_EQ(t.height, 101);
  EXPECT_EQ(t.coinbase_value, 5000002000);
  EXPECT_EQ(t.curtime, 1700000100u);
  EXPECT_TRUE(t.segwit);
  EXPECT_EQ(t.longpollid, "0f9188f1101");
  ASSERT_EQ(t.txs.size(), 2u);
  EXPECT_FALSE(t.txs[0].witness);
  EXPECT_TRUE(t.txs[1].witness);
  EXPECT_EQ(t.txs[1].fee, 800);
  EXPECT_EQ(t.left_out, 0u);
}

// The template's text with each (find, replace) made in turn.
std::string edited(const std::vector<std::pair<std::string, std::string>>& edits) {
  std::string text = template_text();
  for (const auto& [find, replace] : edits) {
    const size_t at = text.find(find);
    EXPECT_NE(at, std::string::npos) << find;
    if (at != std::string::npos) text.replace(at, find.size(), replace);
  }
  return text;
}

// Whether the coinbase carries the witness commitment: the rules say so,
// and a node whose reply lists no rules says so through the witness data of
// its transactions or its default commitment.
TEST(BlockTemplate, TheCommitmentGoesInWhenTheRulesOrTheTransactionsAskForIt) {
  const std::string segwit_tx = std::string(R"(,{"data":")") + solo_test::kSegwitTx + R"(","txid":")" +
                                solo_test::kSegwitTxid + R"(","hash":")" + solo_test::kSegwitHash +
                                R"(","depends":[],"fee":800,"sigops":1,"weight":573})";
  const std::string rules = R"("rules":["csv","!segwit","taproot"],)";
  const std::string commitment =
      R"("default_witness_commitment":"6a24aa21a9ed)" + std::string(64, '0') + R"(","coinbaseaux")";
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> edits;
    bool segwit;
  } cases[] = {
      {"the rules name it", {}, true},
      {"no rules, a transaction with witness", {{rules, ""}}, true},
      {"no rules, legacy transactions only", {{rules, ""}, {segwit_tx, ""}}, false},
      {"rules without segwit, legacy transactions only", {{R"("!segwit",)", ""}, {segwit_tx, ""}}, false},
      {"no rules, a default witness commitment", {{rules, ""}, {segwit_tx, ""}, {R"("coinbaseaux")", commitment}},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = edited(c.edits);
    BlockTemplate t;
    std::string why;
    ASSERT_TRUE(read_template_text(text.data(), text.size(), &t, &why)) << why;
    EXPECT_EQ(t.segwit, c.segwit);
  }
}

TEST(BlockTemplate, ARemainderOfAJsonRpcReplyIsTheSame) {
  const std::string text = R"({"result":)" + template_text() + R"(,"error":null,"id":1})";
  BlockTemplate t;
  std::string why;
  EXPECT_TRUE(read_template_text(text.data(), text.size(), &t, &why)) << why;
}

struct Bad {
  const char* find;
  const char* replace;
  const char* why;
};

const Bad kBad[] = {
    {R"("bits":"207fffff")", R"("bits":"207ffff")", "bits is not 8 hex digits"},
    {R"("bits":"207fffff")", R"("bits":"1d00ffff")", "the target does not match bits"},
    {R"("target":"7fffff)", R"("target":"ffffff)", "the target is above the highest any network allows"},
    {R"("target":"7fffff)", R"("target":"7ffff)", "target is not 64 hex digits"},
    {R"("height":101)", R"("height":0)", "no height (1 or more)"},
    {R"("height":101)", R"("height":101.5)", "no height (1 or more)"},
    {R"("coinbasevalue":5000002000)", R"("coinbasevalue":-1)",
     "no coinbasevalue (0 to 21 million coins in satoshis)"},
    {R"("coinbasevalue":5000002000)", R"("coinbasevalue":"5000002000")",
     "no coinbasevalue (0 to 21 million coins in satoshis)"},
    {R"("version":536870912)", R"("version":4294967296)", "no version (a whole number)"},
    {R"("previousblockhash":"0f)", R"("previousblockhash":"zz)", "previousblockhash is not 64 hex digits"},
    {R"("curtime":1700000100)", R"("curtime":null)", "no curtime"},
    {R"("transactions":[)", R"("transactions":{"a":[)", "not JSON"},
    {R"("transactions":[)", R"("transactionz":[)", "no transactions array"},
    {R"(00000000","txid")", R"(0000000","txid")", "transaction 1: data is odd hex"},
    {R"(00000000","txid")", R"(0000000000","txid")", "transaction 1: data is not a transaction"},
    {R"("txid":"976a)", R"("txid":"876a)", "transaction 1: data does not hash to its txid"},
    {R"("hash":"6b89)", R"("hash":"5b89)", "transaction 2: data does not hash to its hash"},
    {R"("fee":800)", R"("fee":-5)", "transaction 2: fee is not a whole number"},
};

class BadTemplate : public ::testing::TestWithParam<Bad> {};

TEST_P(BadTemplate, IsRefusedWithItsReason) {
  const Bad& b = GetParam();
  const std::string text = template_text(b.find, b.replace);
  ASSERT_NE(text, template_text()) << b.find;
  BlockTemplate t;
  std::string why;
  EXPECT_FALSE(read_template_text(text.data(), text.size(), &t, &why));
  EXPECT_EQ(why, b.why);
}

INSTANTIATE_TEST_SUITE_P(Fields, BadTemplate, ::testing::ValuesIn(kBad));

TEST(BlockTemplate, TransactionsLongerThanAStratumLineAreReadWhole) {
  // A transaction of 30 000 bytes: its data far past the 4095 bytes the
  // reader keeps of a Stratum string.
  std::string big = solo_test::kLegacyTx;
  const std::string script_len = "6a";  // the scriptSig's length byte (106) in the fixture
  ASSERT_EQ(big.substr(82, 2), script_len);
  // One output with a 29 700-byte script instead of the fixture's outputs.
  std::string tx = big.substr(0, 84 + 2 * 106 + 8) + "01" + "0000000000000000" + "fd0474" +
                   std::string(2 * 29700, 'a') + "00000000";
  std::vector<uint8_t> raw(tx.size() / 2);
  ASSERT_TRUE(hex_bytes(tx.data(), tx.size(), raw.data(), raw.size()));
  uint8_t txid[32], wtxid[32];
  bool witness = true;
  ASSERT_TRUE(transaction_ids(raw.data(), raw.size(), txid, wtxid, &witness));
  char hex[65];
  for (int i = 0; i < 32; ++i) std::snprintf(hex + 2 * i, 3, "%02x", txid[31 - i]);
  std::string text = template_text(solo_test::kLegacyTx, tx);
  for (int k = 0; k < 2; ++k) text.replace(text.find(solo_test::kLegacyTxid), 64, hex);
  BlockTemplate t;
  std::string why;
  ASSERT_TRUE(read_template_text(text.data(), text.size(), &t, &why)) << why;
  ASSERT_EQ(t.txs.size(), 2u);
  EXPECT_EQ(t.txs[0].data.size(), raw.size());
  EXPECT_EQ(t.left_out, 0u);
}

TEST(BlockTemplate, ATransactionTooLongToReadLeavesItAndTheRestOutWithTheirFees) {
  // The first transaction's data past what a reply's string may hold.
  const std::string text = template_text(solo_test::kLegacyTx, std::string(kMaxReplyString + 2, 'a'));
  BlockTemplate t;
  std::string why;
  ASSERT_TRUE(read_template_text(text.data(), text.size(), &t, &why)) << why;
  EXPECT_TRUE(t.txs.empty());
  EXPECT_EQ(t.left_out, 2u);
  EXPECT_EQ(t.coinbase_value, 5000000000);
}

TEST(TransactionIds, TheWitnessIsLeftOutOfTheTxidOnly) {
  for (const auto& [hex, txid, hash, witness] :
       {std::tuple{solo_test::kLegacyTx, solo_test::kLegacyTxid, solo_test::kLegacyTxid, false},
        std::tuple{solo_test::kSegwitTx, solo_test::kSegwitTxid, solo_test::kSegwitHash, true}}) {
    std::vector<uint8_t> raw(std::strlen(hex) / 2);
    ASSERT_TRUE(hex_bytes(hex, std::strlen(hex), raw.data(), raw.size()));
    uint8_t id[32], wid[32], want[32], want_w[32];
    bool has_witness = !witness;
    ASSERT_TRUE(transaction_ids(raw.data(), raw.size(), id, wid, &has_witness));
    EXPECT_EQ(has_witness, witness);
    ASSERT_TRUE(hex_bytes(txid, 64, want, 32));
    ASSERT_TRUE(hex_bytes(hash, 64, want_w, 32));
    for (int i = 0; i < 32; ++i) {
      EXPECT_EQ(id[i], want[31 - i]);
      EXPECT_EQ(wid[i], want_w[31 - i]);
    }
    // Any byte fewer is no transaction.
    EXPECT_FALSE(transaction_ids(raw.data(), raw.size() - 1, id, wid, &has_witness));
  }
}

}  // namespace
}  // namespace solo
