#include "solo/chain_check.h"

#include <gtest/gtest.h>

namespace solo {
namespace {

TEST(ChainCheck, ThePrefixMustBelongToTheNodesChain) {
  const struct {
    const char* hrp;
    const char* chain;
    ChainFit fit;
  } cases[] = {
      {"vrc", "main", ChainFit::kOwn},        {"vrc", "regtest", ChainFit::kRefused},
      {"tvrc", "main", ChainFit::kRefused},   {"tvrc", "test", ChainFit::kOwn},
      {"tvrc", "regtest", ChainFit::kOwn},    {"tvrc", "signet", ChainFit::kOwn},
      {"bcrt", "regtest", ChainFit::kForeign}, {"bcrt", "test", ChainFit::kRefused},
      {"tb", "testnet4", ChainFit::kForeign}, {"tb", "regtest", ChainFit::kRefused},
      {"bc", "main", ChainFit::kRefused},     {"ltc", "main", ChainFit::kRefused},
  };
  for (const auto& c : cases) EXPECT_EQ(address_fits_chain(c.hrp, c.chain), c.fit) << c.hrp << " on " << c.chain;
}

TEST(ChainCheck, TheRefusalNamesBoth) {
  const std::string line = chain_mismatch_text("vrc", "regtest", "127.0.0.1:18443");
  EXPECT_NE(line.find("'vrc'"), std::string::npos);
  EXPECT_NE(line.find("'regtest'"), std::string::npos);
  EXPECT_NE(line.find("127.0.0.1:18443"), std::string::npos);
}

}  // namespace
}  // namespace solo
