// A getblocktemplate result as a node gives it, with one legacy and one
// segwit transaction (with witness), for the solo tests to take apart.
#pragma once

#include <string>

namespace solo_test {

inline const char* kLegacyTx =
    "0200000001f5b165224a58b791df6af1d8303e61cdc4bb86c3d1c427103c344c4189eb2f1e030000006a473044446fcec2a3d81173"
    "6110e5781bcccea696762e6116c6e9c92d99bf358c2e0718822ce47ca8c74107e66cb0e4b2b3f4d58d82ca6386d2c96e760e819b85c9"
    "24c3597164c4012102a6058a00581a22b22de50472433d2e44fed8b6b8357e44cd3129903ac1d45597fdffffff02d73c0d0000000000"
    "1976a91439f3c3e693114351dcbed407e3e6b605b99e830688ac11744500000000001976a9143f415b024a146cf0d98a98e1cf999661"
    "f967bdaf88ac00000000";
// Serves as both txid and hash in the template, since the two are equal for a transaction without
// witness data.
inline const char* kLegacyTxid = "976a06d5ee2ab602c262efdb5b53d5500553827289f2cc6cd08115fa7eb8e1c5";

inline const char* kSegwitTx =
    "02000000000101df0e7337420c13f8f5d40f6ce079d1b987376f07bcb81287fdc8c0388fe881c30300000000fdffffff022e17260000"
    "0000001976a914f0a4f21e0adc3ebef6822b55d46d44e5a833b3b888ac44414000000000001976a914fc91baefae179bf759340f6cf6"
    "c1f9810d387dd488ac02473044ef3f6df0148ded7e8a34888d396cab3b80d27f58df111a3b3df245ada90802389a78cdc29492a875f7"
    "4ac6f3aa202f4ad9892fed75598005bac48a6a9e826bd6f0a890ea01210247ca738eb48c14ec53676da43f9e9919878d972f9a451da1"
    "305317feed6740b900000000";
// Differs from kSegwitHash because the txid leaves the witness out while the hash covers it. A
// test that mixes up the two fields therefore fails on this transaction, though not on the legacy
// one.
inline const char* kSegwitTxid = "32296474a3bb82520379528eb6d2e67089c9172b9e355b8eb34a45b648b1e011";
inline const char* kSegwitHash = "6b891a4bd0b1665c90a80bed1dc3a1174c7cdeadda8f1485c70bf0b6fc8f810f";

// The template's text with `replace` put in place of the first `find`.
inline std::string template_text(const std::string& find = "", const std::string& replace = "") {
  // The numbers agree with each other: fees of 1200 and 800 make the 2000 in coinbasevalue above
  // 5000000000, and the bits 207fffff expand to the target given. A replacement changes one field
  // only, so a test that alters bits leaves the target as it was.
  std::string t = std::string(R"({"capabilities":["proposal"],"version":536870912,"rules":["csv","!segwit","taproot"],)") +
                  R"("previousblockhash":"0f9188f13cb7b2c71f2a335e3a4fc328bf5beb436012afca590b1a11466e2206",)" +
                  R"("transactions":[{"data":")" + kLegacyTx + R"(","txid":")" + kLegacyTxid + R"(","hash":")" +
                  kLegacyTxid + R"(","depends":[],"fee":1200,"sigops":4,"weight":900},{"data":")" + kSegwitTx +
                  R"(","txid":")" + kSegwitTxid + R"(","hash":")" + kSegwitHash +
                  R"(","depends":[],"fee":800,"sigops":1,"weight":573}],)" +
                  R"("coinbaseaux":{},"coinbasevalue":5000002000,"longpollid":"0f9188f1101",)" +
                  R"("target":"7fffff0000000000000000000000000000000000000000000000000000000000",)" +
                  R"("mintime":1700000000,"mutable":["time","transactions","prevblock"],"curtime":1700000100,)" +
                  R"("bits":"207fffff","height":101})";
  if (!find.empty()) {
    const size_t at = t.find(find);
    // Text that is not found leaves the template as it was, without a sign, so the caller must
    // spell it exactly as above, quotes included. Only the first match changes: replacing
    // kLegacyTxid alters the txid of the first transaction and not its hash, which has the same
    // digits.
    if (at != std::string::npos) t.replace(at, find.size(), replace);
  }
  return t;
}

}  // namespace solo_test
