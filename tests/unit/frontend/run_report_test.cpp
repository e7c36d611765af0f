// The wallet warning at launch: one line for a mistyped address of the coin
// and for an address of another coin (Bech32, mistyped Bech32 with another
// coin's prefix, or Base58Check), none for an account name. The exit
// summary: what the pool never got or never answered, named when it happened.
#include "frontend/run_report.h"

#include <gtest/gtest.h>

#include <string>

#include "mining/found_share.h"
#include "mining/state.h"
#include "stratum/submit_ledger.h"

namespace frontend {
namespace {

constexpr const char* kTail = "; mining starts anyway, but check it: rewards sent to it may be lost\n";

std::string other_coin(const char* coin, const char* address) {
  return std::string("warning: the wallet address in the worker name is a ") + coin +
         " address, not a VornCoin one: " + address + kTail;
}

TEST(WalletWarningTest, NamesMistypedAddressesAndOtherCoins) {
  const struct {
    std::string worker;
    std::string said;
  } cases[] = {
      {"vrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnjmc53w.rig", ""},
      {"tvrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysn9fmazy.rig", ""},
      {"myaccount.rig", ""},
      {"bc1-not-an-address.rig", ""},
      {"vrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnjmc53q.rig",
       std::string("warning: the wallet address in the worker name is not valid: "
                   "vrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnjmc53q (not a valid Bech32/Bech32m string (bad "
                   "characters, separator, or checksum))") +
           kTail},
      {"bc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysn4v0345.rig",
       other_coin("Bitcoin", "bc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysn4v0345")},
      {"BC1QQQQSYQCYQ5RQWZQFPG9SCRGWPUGPZYSN4V0345",
       other_coin("Bitcoin", "BC1QQQQSYQCYQ5RQWZQFPG9SCRGWPUGPZYSN4V0345")},
      {"tb1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnl25zw8.x",
       other_coin("Bitcoin testnet", "tb1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnl25zw8")},
      {"bcrt1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnard0ew.x",
       other_coin("Bitcoin regtest", "bcrt1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnard0ew")},
      {"ltc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysn3s44dy.x",
       other_coin("Litecoin", "ltc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysn3s44dy")},
      {"tltc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnxzku7w.x",
       other_coin("Litecoin testnet", "tltc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnxzku7w")},
      // Base58Check addresses of the known coins, checksum and all.
      {"1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2.w1", other_coin("Bitcoin", "1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2")},
      {"112D2adLM3UKy4Z4giRbReR6gjWuvHUqB.w", other_coin("Bitcoin", "112D2adLM3UKy4Z4giRbReR6gjWuvHUqB")},
      {"31h38a54tFMrR8kzBnP2241MFD2EUHtGha.w", other_coin("Bitcoin", "31h38a54tFMrR8kzBnP2241MFD2EUHtGha")},
      {"mfWyW5fc9NUj75YAnFgoRLrjxgLDn2MMth.w",
       other_coin("Bitcoin testnet", "mfWyW5fc9NUj75YAnFgoRLrjxgLDn2MMth")},
      {"LKDyUEtTR1HXamkiEphisSiBJu6o3ZPE34.w", other_coin("Litecoin", "LKDyUEtTR1HXamkiEphisSiBJu6o3ZPE34")},
      {"M7uBSTV2qNDHDe2tHfNMqhFkZucgRMpJQk.w", other_coin("Litecoin", "M7uBSTV2qNDHDe2tHfNMqhFkZucgRMpJQk")},
      // A version byte of no known coin, a broken checksum, a short name in
      // the alphabet: account names as far as the miner can tell.
      {"D597kHXGdkwkryF9oGhz9Bp1ypTpD1u99Z.w", ""},
      {"1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN3.w1", ""},
      {"12345.w", ""},
      // Another coin's Bech32 prefix whose checksum fails.
      {"ltc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysn3s44dx.x",
       "warning: the wallet address in the worker name looks like a Litecoin address with a bad checksum, not a "
       "VornCoin one: ltc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysn3s44dx" +
           std::string(kTail)},
      {"BC1QQQQSYQCYQ5RQWZQFPG9SCRGWPUGPZYSN4V0346",
       "warning: the wallet address in the worker name looks like a Bitcoin address with a bad checksum, not a "
       "VornCoin one: BC1QQQQSYQCYQ5RQWZQFPG9SCRGWPUGPZYSN4V0346" +
           std::string(kTail)},
      {"ltc1short.x", ""},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    warn_about_wallet(c.worker.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.worker;
  }
}

// The process-wide totals only grow, so the steps run in this order: first
// nothing lost, then shares dropped, candidates among them, and submits
// forgotten at the ledger's bound.
TEST(ExitSummaryTest, NamesDroppedSharesAndForgottenSubmitsWhenThereWereAny) {
  using mining::G;
  ASSERT_EQ(mining::g_found_shares.dropped_total(), 0u) << "a fresh process";
  ASSERT_EQ(stratum::g_submits.forgotten_total(), 0u);
  G.hashes.store(123000);
  G.accepted.store(7);
  G.rejected.store(1);
  G.stale.store(2);
  G.dup.store(0);
  G.blocks.store(1);
  const std::string head = "[summary] ran 1m 01s: shares accepted 7, rejected 1, stale 2, duplicate 0";
  const std::string tail = "; blocks 1; average 2.02 kH/s\n";
  const struct {
    const char* name;
    void (*step)();
    std::string losses;
  } steps[] = {
      {"nothing lost", [] {}, ""},
      {"shares dropped", [] { mining::g_found_shares.count_dropped(3450000, 0); },
       "; shares dropped 3450000 (found faster than they could be sent)"},
      {"block candidates among them", [] { mining::g_found_shares.count_dropped(2, 2); },
       "; shares dropped 3450002 (found faster than they could be sent, 2 of them block candidates)"},
      {"submits forgotten",
       [] {
         for (size_t i = 0; i <= stratum::SubmitLedger::kMaxPending + 2; ++i)
           stratum::g_submits.sent({stratum::g_submits.next_id(), "j", 1, 0});
         stratum::g_submits.clear();
       },
       "; shares dropped 3450002 (found faster than they could be sent, 2 of them block candidates); submits "
       "forgotten without a reply 3"},
  };
  for (const auto& s : steps) {
    s.step();
    testing::internal::CaptureStderr();
    print_summary(61000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), head + s.losses + tail) << s.name;
  }
}

}  // namespace
}  // namespace frontend
