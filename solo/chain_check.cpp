#include "solo/chain_check.h"

namespace solo {

namespace {

bool test_chain(const std::string& chain) {
  return chain == "test" || chain == "testnet4" || chain == "signet" || chain == "regtest";
}

}  // namespace

ChainFit address_fits_chain(const std::string& hrp, const std::string& chain) {
  if (hrp == "vrc") return chain == "main" ? ChainFit::kOwn : ChainFit::kRefused;
  if (hrp == "tvrc") return test_chain(chain) ? ChainFit::kOwn : ChainFit::kRefused;
  if (hrp == "bcrt") return chain == "regtest" ? ChainFit::kForeign : ChainFit::kRefused;
  if (hrp == "tb") return chain == "test" || chain == "testnet4" || chain == "signet" ? ChainFit::kForeign
                                                                                       : ChainFit::kRefused;
  return ChainFit::kRefused;
}

std::string chain_mismatch_text(const std::string& hrp, const std::string& chain, const std::string& node) {
  return "the payout address's prefix '" + hrp + "' does not belong to the chain '" + chain + "' that the node " +
         node + " runs (vrc: main; tvrc: test, testnet4, signet, regtest; bcrt: regtest; tb: test, testnet4, "
         "signet); not mining";
}

}  // namespace solo
