// The nonce-scanning kernels against the OpenSSL reference engine: every
// compiled kernel this CPU runs must report exactly the nonces whose digest
// word 7 is within the limit, in order, for any range and limit, whichever
// lane (of whichever stream) a nonce falls in.
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "mining/kernels/kernel.h"
#include "mining/sha256d.h"
#include "platform/cpu.h"

namespace mining::kernels {
namespace {

using Header = std::array<uint8_t, 80>;

struct NamedHeader {
  std::string name;
  Header bytes;
};

// The first block header of the Bitcoin chain: a real header whose nonce
// 0x7c2bac1d gives a digest with word 7 zero.
constexpr uint32_t kGenesisNonce = 0x7c2bac1d;
Header genesis_header() {
  const char* hex =
      "01000000"
      "0000000000000000000000000000000000000000000000000000000000000000"
      "3ba3edfd7a7b12b27ac72c3e67768f617fc81bc3888a51323a9fb8aa4b1e5e4a"
      "29ab5f49"
      "ffff001d"
      "1dac2b7c";
  Header h{};
  for (size_t i = 0; i < h.size(); ++i) {
    h[i] = static_cast<uint8_t>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
  }
  return h;
}

std::vector<NamedHeader> test_headers() {
  std::vector<NamedHeader> headers;
  headers.push_back({"zero", Header{}});
  headers.push_back({"genesis", genesis_header()});
  std::mt19937 rng(20240611);
  for (int i = 0; i < 3; ++i) {
    Header h;
    for (uint8_t& b : h) b = static_cast<uint8_t>(rng());
    headers.push_back({"random" + std::to_string(i), h});
  }
  return headers;
}

// Word 7 of SHA-256d(prefix with the nonce at bytes 76..79, little-endian):
// digest bytes 28..31 read as a little-endian number.
uint32_t reference_word7(const Header& prefix, uint32_t nonce) {
  Header h = prefix;
  for (int i = 0; i < 4; ++i) h[76 + i] = static_cast<uint8_t>(nonce >> (8 * i));
  uint8_t digest[32];
  EXPECT_EQ(dsha_evp(h.data(), h.size(), digest), 1);
  return kernels::digest_word7(digest);
}

// Prepares from a copy at an odd address: callers pass headers embedded in
// larger buffers.
PreparedHeader prepare_unaligned(const Header& h) {
  std::array<uint8_t, 81> buffer{};
  std::copy(h.begin(), h.end(), buffer.begin() + 1);
  PreparedHeader prepared;
  prepare_header(buffer.data() + 1, &prepared);
  return prepared;
}

// Runs one scan into a heap array of exactly kMaxBatch entries, so that a
// write past the promised room shows under AddressSanitizer.
std::vector<uint32_t> scan_hits(const Kernel& k, const PreparedHeader& p, uint32_t first,
                                uint32_t count, uint32_t max_word7) {
  std::vector<uint32_t> hits(kMaxBatch);
  const uint32_t n = k.scan(p, first, count, max_word7, hits.data());
  EXPECT_LE(n, count);
  hits.resize(n <= count ? n : count);
  return hits;
}

class KernelTest : public testing::TestWithParam<const Kernel*> {
 protected:
  void SetUp() override {
    if (!GetParam()->supported()) {
      GTEST_SKIP() << "kernel " << GetParam()->name << " needs instructions this CPU lacks";
    }
  }
  const Kernel& kernel() const { return *GetParam(); }
};

struct Range {
  uint32_t first;
  uint32_t count;
};

TEST_P(KernelTest, ReportsExactlyTheNoncesWithinTheWord7Limit) {
  // Single nonces, partial lane groups (counts 3, 7, 255 and odd starts),
  // a full batch, and ranges that end at the last nonce.
  const Range ranges[] = {{0, 1},          {1, 1},          {0, 3},          {5, 7},
                          {0x7FFFFFFD, 8}, {0x12345677, 255}, {0, kMaxBatch}, {0xFFFFFF00, kMaxBatch},
                          {0xFFFFFFFA, 6}, {0xFFFFFFFF, 1}};
  for (const NamedHeader& header : test_headers()) {
    const PreparedHeader prepared = prepare_unaligned(header.bytes);
    for (const Range& range : ranges) {
      std::vector<uint32_t> words(range.count);
      for (uint32_t i = 0; i < range.count; ++i) {
        words[i] = reference_word7(header.bytes, range.first + i);
      }
      // All, none (unless a word is zero), and the word of each nonce of
      // the first and last groups of lanes, so that the boundary hit falls
      // in every lane.
      const uint32_t lanes = static_cast<uint32_t>(kernel().lanes);
      std::vector<uint32_t> limits = {0xFFFFFFFFu, 0};
      for (uint32_t i = 0; i < range.count; ++i) {
        if (i < lanes || i + lanes >= range.count) limits.push_back(words[i]);
      }
      for (uint32_t limit : limits) {
        std::vector<uint32_t> expected;
        for (uint32_t i = 0; i < range.count; ++i) {
          if (words[i] <= limit) expected.push_back(range.first + i);
        }
        EXPECT_EQ(scan_hits(kernel(), prepared, range.first, range.count, limit), expected)
            << header.name << ", nonces 0x" << std::hex << range.first << " + " << std::dec
            << range.count << ", max_word7 0x" << std::hex << limit;
      }
    }
  }
}

TEST_P(KernelTest, FindsTheGenesisNonceWithLimitZero) {
  const PreparedHeader prepared = prepare_unaligned(genesis_header());
  const uint32_t first = kGenesisNonce - 101;
  EXPECT_EQ(scan_hits(kernel(), prepared, first, kMaxBatch, 0), std::vector<uint32_t>{kGenesisNonce});
}

// Word 7 zero is the limit of a difficulty-1 share; the genesis nonce meets
// it exactly. Placed in each lane of the first group and of the last group of
// a full batch, it must be the only hit.
TEST_P(KernelTest, FindsTheGenesisNonceInEveryLanePosition) {
  const PreparedHeader prepared = prepare_unaligned(genesis_header());
  const uint32_t lanes = static_cast<uint32_t>(kernel().lanes);
  ASSERT_LE(lanes, kMaxBatch);
  for (uint32_t lane = 0; lane < lanes; ++lane) {
    EXPECT_EQ(scan_hits(kernel(), prepared, kGenesisNonce - lane, lanes, 0),
              std::vector<uint32_t>{kGenesisNonce})
        << "lane " << lane << " of the only group";
    EXPECT_EQ(scan_hits(kernel(), prepared, kGenesisNonce - (kMaxBatch - lanes) - lane, kMaxBatch, 0),
              std::vector<uint32_t>{kGenesisNonce})
        << "lane " << lane << " of the last group";
  }
}

TEST_P(KernelTest, PassesItsSelfCheck) { EXPECT_TRUE(kernel_self_check(kernel())); }

INSTANTIATE_TEST_SUITE_P(Compiled, KernelTest, testing::ValuesIn(kernel_variants()),
                         [](const testing::TestParamInfo<const Kernel*>& info) {
                           return std::string(info.param->name);
                         });

TEST(KernelTable, ListsKnownKernelsInOrderEndingWithScalar) {
  const std::string_view order[] = {"avx512", "shani", "avx2", "sse2", "armv8", "neon", "scalar"};
  size_t next = 0;
  std::string names;
  for (const Kernel* k : compiled_kernels()) {
    names += std::string(k->name) + " ";
    while (next < std::size(order) && order[next] != k->name) ++next;
    EXPECT_LT(next, std::size(order)) << "out of order or unknown: " << names;
    EXPECT_GE(k->lanes, 1) << k->name;
    ++next;
  }
  ASSERT_FALSE(compiled_kernels().empty());
  EXPECT_STREQ(compiled_kernels().back()->name, "scalar") << names;
}

TEST(KernelTable, FindKernelByName) {
  for (const Kernel* k : compiled_kernels()) EXPECT_EQ(find_kernel(k->name), k) << k->name;
  EXPECT_EQ(find_kernel("sha512"), nullptr);
  EXPECT_EQ(find_kernel(""), nullptr);
  EXPECT_EQ(find_kernel("scalar "), nullptr);
}

TEST(KernelTable, BestKernelIsACompiledOneThisCpuRunsChosenOnce) {
  const Kernel* best = best_kernel();
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(find_kernel(best->name), best) << best->name;
  EXPECT_TRUE(best->supported()) << best->name;
  EXPECT_TRUE(kernel_self_check(*best)) << best->name;
  EXPECT_EQ(best_kernel(), best);
}

#if defined(__aarch64__)
// Every 64-bit ARM Linux system has NEON, so its kernel is always there and
// runs; the SHA-2 kernel runs exactly where the OS reports the SHA-256
// instructions.
TEST(KernelTable, ArmKernelsRunWhereTheHardwareCapabilitiesSaySo) {
  const platform::Aarch64Features cpu = platform::aarch64_features();
  EXPECT_TRUE(cpu.asimd);
  const Kernel* neon = find_kernel("neon");
  ASSERT_NE(neon, nullptr);
  EXPECT_TRUE(neon->supported());
  const Kernel* armv8 = find_kernel("armv8");
  ASSERT_NE(armv8, nullptr);
  EXPECT_EQ(armv8->supported(), cpu.sha2 && cpu.asimd);
}
#endif

}  // namespace
}  // namespace mining::kernels
