// The wallet warning at launch: one line for a mistyped address of the coin
// and for an address of another coin, none for an account name.
#include "frontend/run_report.h"

#include <gtest/gtest.h>

#include <string>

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
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    warn_about_wallet(c.worker.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.worker;
  }
}

}  // namespace
}  // namespace frontend
