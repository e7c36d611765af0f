// Whether a payout address belongs to the chain a node runs
// (getblockchaininfo's `chain`), checked before any hashing.
#pragma once

#include <string>

namespace solo {

enum class ChainFit {
  kOwn,      // a VornCoin address of the node's network
  kForeign,  // a Bitcoin-family test address on a matching test node: mined, with the warning
  kRefused,  // anything else
};

// `hrp` lowercased; `chain` as the node names it ("main", "test",
// "testnet4", "signet", "regtest").
ChainFit address_fits_chain(const std::string& hrp, const std::string& chain);

// The refusal line's text, naming both.
std::string chain_mismatch_text(const std::string& hrp, const std::string& chain, const std::string& node);

}  // namespace solo
