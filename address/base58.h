// Base58, the text form of the older addresses of Bitcoin and the coins that
// copied it ("1BvBMSEY...", "3J98t1Wp...", "LVg2kJoF..."), and the coins
// whose version bytes the miner knows, for the warning at launch when such
// an address is given where a VornCoin address belongs. VornCoin itself has
// no Base58 addresses. Reentrant.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace address {

// The bytes text encodes, leading '1's as leading zero bytes. False for an
// empty text or one with a character outside the alphabet (0, O, I and l are
// not in it).
bool base58_decode(std::string_view text, std::vector<uint8_t>* bytes);

// The coin whose Base58Check addresses start with this version byte:
// "Bitcoin" for 0 and 5, "Bitcoin testnet" for 111 and 196, "Litecoin" for
// 48 and 50, "Litecoin testnet" for 58; null for any other.
const char* other_coin_of_base58_version(uint8_t version);

}  // namespace address
