// --address-test: the built-in vectors are the encodings their description
// names, and each line reports the code the validator returns.
#include <gtest/gtest.h>

#include <string>

#include "address/bech32.h"
#include "encoder.h"

namespace {

using address_test::counting_bytes;
using address_test::Kind;
using address_test::segwit;

TEST(AddressTestProbe, VectorsAreTheDescribedEncodingsAndAllMatch) {
  const std::string main20 = segwit("vrc", 0, counting_bytes(20), Kind::kBech32);
  const std::string main32 = segwit("vrc", 0, counting_bytes(32), Kind::kBech32);
  const std::string test20 = segwit("tvrc", 0, counting_bytes(20), Kind::kBech32);
  const std::string bitcoin20 = segwit("bc", 0, counting_bytes(20), Kind::kBech32);
  std::string broken = main20;
  broken.back() = 'q';
  ASSERT_NE(broken, main20);

  const std::string want =
      "ADDRTEST [0] addr=" + main20 + " require_mainnet=1 got=0 want=0 OK\n" +
      "ADDRTEST [1] addr=" + main32 + " require_mainnet=1 got=0 want=0 OK\n" +
      "ADDRTEST [2] addr=" + test20 + " require_mainnet=1 got=2 want=2 OK\n" +
      "ADDRTEST [3] addr=" + test20 + " require_mainnet=0 got=0 want=0 OK\n" +
      "ADDRTEST [4] addr=" + broken + " require_mainnet=1 got=1 want=1 OK\n" +
      "ADDRTEST [5] addr=" + bitcoin20 + " require_mainnet=1 got=2 want=2 OK\n" +
      "ADDRTEST [6] addr=not-an-address require_mainnet=1 got=1 want=1 OK\n" +
      "ADDRTEST [7] addr=(empty) require_mainnet=1 got=1 want=1 OK\n" +
      "address-test OK\n";

  testing::internal::CaptureStdout();
  const int status = address::run_address_test(nullptr);
  std::fflush(stdout);
  const std::string got = testing::internal::GetCapturedStdout();
  EXPECT_EQ(got, want);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(main20.size(), 43u);
  EXPECT_EQ(main32.size(), 63u);
  EXPECT_EQ(test20.size(), 44u);
  EXPECT_EQ(bitcoin20.size(), 42u);
}

}  // namespace
