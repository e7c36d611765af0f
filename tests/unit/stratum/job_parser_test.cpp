// mining.notify -> Job: which notifies give a usable job, which fields a bad
// one still carries, and the cases that leave the record all zero.
#include "stratum/job_parser.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace stratum {
namespace {

using Params = std::array<std::string, 9>;

// Built by appending: GCC 12 warns falsely (-Wrestrict) on literal + string.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  out += s;
  out += '"';
  return out;
}

std::string list(const std::vector<std::string>& elements) {
  std::string out = "[";
  for (size_t i = 0; i < elements.size(); ++i) {
    if (i) out += ',';
    out += elements[i];
  }
  out += ']';
  return out;
}

// Hex of the bytes first, first+1, ... (32 of them unless told otherwise).
std::string hex_run(int first, int count = 32) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < count; ++i) {
    const int b = (first + i) & 0xFF;
    out += digits[b >> 4];
    out += digits[b & 0xF];
  }
  return out;
}

// The params of a realistic notify, as JSON texts.
Params base_params() {
  return {quoted("4f1a"),
          quoted(hex_run(0x00)),
          quoted("01000000010000"),
          quoted("ffffffff0100f2052a01000000"),
          list({quoted(hex_run(0x20)), quoted(std::string("ABCDEF") + hex_run(0xAB, 29))}),
          quoted("20000000"),
          quoted("1d00ffff"),
          quoted("65a1b2c3"),
          "true"};
}

std::string notify_line(const Params& p, size_t count = 9) {
  std::string line = "{\"id\":null,\"method\":\"mining.notify\",\"params\":";
  line += list(std::vector<std::string>(p.begin(), p.begin() + static_cast<long>(count)));
  return line + "}\n";
}

std::string with_param(size_t index, const std::string& json) {
  Params p = base_params();
  p[index] = json;
  return notify_line(p);
}

std::string branch_list(int count) {
  std::vector<std::string> branches;
  for (int i = 0; i < count; ++i) branches.push_back(quoted(hex_run(i)));
  return list(branches);
}

// Every field as a blank record has it: nothing of the notify was read.
bool all_zero(const mining::Job& job) {
  auto zero = [](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
      if (b[i] != 0) return false;
    return true;
  };
  return zero(job.job_id, sizeof job.job_id) && zero(job.prevhash, sizeof job.prevhash) &&
         zero(job.coinb1, sizeof job.coinb1) && job.coinb1_len == 0 && zero(job.coinb2, sizeof job.coinb2) &&
         job.coinb2_len == 0 && zero(job.merkle_branch, sizeof job.merkle_branch) && job.merkle_count == 0 &&
         job.version == 0 && zero(job.ntime, sizeof job.ntime) && job.nbits == 0 &&
         zero(job.ntime_hex, sizeof job.ntime_hex) && zero(job.en2, sizeof job.en2) && job.en2_len == 0 &&
         job.valid == 0;
}

bool is_run(const uint8_t* bytes, int first, int count = 32) {
  for (int i = 0; i < count; ++i) {
    if (bytes[i] != static_cast<uint8_t>(first + i)) return false;
  }
  return true;
}

// Fields after the branch step, left zero when parsing stops there.
void expect_tail_zero(const mining::Job& job) {
  EXPECT_EQ(0u, job.version);
  EXPECT_EQ(0u, job.nbits);
  EXPECT_EQ(0, job.ntime[0] | job.ntime[1] | job.ntime[2] | job.ntime[3]);
  EXPECT_STREQ("", job.ntime_hex);
}

struct NotifyCase {
  const char* name;
  std::string line;
  int valid;
  void (*check)(const mining::Job&);  // further expectations, or null
};

std::vector<NotifyCase> notify_cases() {
  return {
      {"realistic notify", notify_line(base_params()), 1,
       [](const mining::Job& j) {
         EXPECT_STREQ("4f1a", j.job_id);
         EXPECT_TRUE(is_run(j.prevhash, 0x00));
         ASSERT_EQ(7, j.coinb1_len);
         EXPECT_EQ(0, std::memcmp(j.coinb1, "\x01\x00\x00\x00\x01\x00\x00", 7));
         ASSERT_EQ(13, j.coinb2_len);
         EXPECT_EQ(0, std::memcmp(j.coinb2, "\xff\xff\xff\xff\x01\x00\xf2\x05\x2a\x01\x00\x00\x00",
                                  13));
         ASSERT_EQ(2, j.merkle_count);
         EXPECT_TRUE(is_run(j.merkle_branch[0], 0x20));
         EXPECT_EQ(0, std::memcmp(j.merkle_branch[1], "\xAB\xCD\xEF", 3));
         EXPECT_TRUE(is_run(j.merkle_branch[1] + 3, 0xAB, 29));
         EXPECT_EQ(0x20000000u, j.version);
         EXPECT_EQ(0x1d00ffffu, j.nbits);
         EXPECT_EQ(0, std::memcmp(j.ntime, "\x65\xa1\xb2\xc3", 4));
         EXPECT_STREQ("65a1b2c3", j.ntime_hex);
         EXPECT_EQ(0, j.en2_len);
       }},
      {"clean-jobs flag missing", notify_line(base_params(), 8), 1, nullptr},
      // The job id is echoed byte for byte: kept whole, or the job refused.
      {"job id of 40 characters", with_param(0, quoted(std::string(40, 'j'))), 1,
       [](const mining::Job& j) { EXPECT_EQ(std::string(40, 'j'), j.job_id); }},
      {"job id of 255 characters", with_param(0, quoted(std::string(255, 'j'))), 1,
       [](const mining::Job& j) { EXPECT_EQ(std::string(255, 'j'), j.job_id); }},
      {"job id of 256 characters", with_param(0, quoted(std::string(256, 'j'))), 0, nullptr},
      {"job id of 5000 characters", with_param(0, quoted(std::string(5000, 'j'))), 0, nullptr},
      {"empty job id", with_param(0, quoted("")), 0, nullptr},
      {"job id with a NUL", with_param(0, quoted("ab\\u0000cd")), 0, nullptr},
      {"job id with a line feed", with_param(0, quoted("ab\\ncd")), 0, nullptr},
      {"job id with a lone surrogate", with_param(0, quoted("ab\\udc00")), 0, nullptr},
      {"job id with DEL", with_param(0, quoted("ab\x7f")), 0, nullptr},
      {"job id with every printable character", with_param(0, quoted(" !#$%&'()*+,-./09:;<=>?@AZ[]^_`az{|}~\\\"")), 1,
       [](const mining::Job& j) { EXPECT_STREQ(" !#$%&'()*+,-./09:;<=>?@AZ[]^_`az{|}~\"", j.job_id); }},

      // Branch list.
      {"branches null", with_param(4, "null"), 1,
       [](const mining::Job& j) { EXPECT_EQ(0, j.merkle_count); }},
      {"branches empty", with_param(4, "[]"), 1,
       [](const mining::Job& j) { EXPECT_EQ(0, j.merkle_count); }},
      {"branches a string", with_param(4, quoted(hex_run(0))), 1,
       [](const mining::Job& j) { EXPECT_EQ(0, j.merkle_count); }},
      {"64 branches", with_param(4, branch_list(64)), 1,
       [](const mining::Job& j) {
         ASSERT_EQ(64, j.merkle_count);
         EXPECT_TRUE(is_run(j.merkle_branch[63], 63));
       }},
      {"65 branches stop the parse", with_param(4, branch_list(65)), 0,
       [](const mining::Job& j) {
         EXPECT_STREQ("4f1a", j.job_id);
         EXPECT_EQ(7, j.coinb1_len);
         EXPECT_EQ(0, j.merkle_count);
         expect_tail_zero(j);
       }},
      {"short branch clears valid, parsing goes on",
       with_param(4, list({quoted(hex_run(0, 31) + "0"), quoted(hex_run(0x40))})), 0,
       [](const mining::Job& j) {
         EXPECT_EQ(2, j.merkle_count);
         EXPECT_TRUE(is_run(j.merkle_branch[1], 0x40));
         EXPECT_EQ(0x20000000u, j.version);
         EXPECT_STREQ("65a1b2c3", j.ntime_hex);
       }},
      {"non-string branch", with_param(4, list({"5", quoted(hex_run(0x40))})), 0,
       [](const mining::Job& j) {
         EXPECT_EQ(2, j.merkle_count);
         EXPECT_TRUE(is_run(j.merkle_branch[1], 0x40));
       }},

      // Coinbase halves.
      {"coinb1 2049 digits drops the odd one", with_param(2, quoted(std::string(2049, 'a'))), 1,
       [](const mining::Job& j) {
         EXPECT_EQ(1024, j.coinb1_len);
         EXPECT_EQ(0xaa, j.coinb1[1023]);
       }},
      {"coinb1 2050 digits", with_param(2, quoted(std::string(2050, 'a'))), 0,
       [](const mining::Job& j) {
         EXPECT_EQ(1025, j.coinb1_len);
         EXPECT_EQ(0x1d00ffffu, j.nbits);
       }},
      {"coinb1 odd digit", with_param(2, quoted("abc")), 1,
       [](const mining::Job& j) {
         EXPECT_EQ(1, j.coinb1_len);
         EXPECT_EQ(0xab, j.coinb1[0]);
       }},
      {"coinb1 one digit", with_param(2, quoted("a")), 0,
       [](const mining::Job& j) { EXPECT_EQ(0, j.coinb1_len); }},
      {"coinb2 empty", with_param(3, quoted("")), 0,
       [](const mining::Job& j) { EXPECT_EQ(0, j.coinb2_len); }},
      {"coinb2 not hex", with_param(3, quoted("zz")), 0,
       [](const mining::Job& j) { EXPECT_EQ(1, j.coinb2_len); }},

      // ntime: exactly 8 hex digits, like the other 32-bit fields.
      {"ntime 4 characters", with_param(7, quoted("65a1")), 0,
       [](const mining::Job& j) { EXPECT_STREQ("65a1", j.ntime_hex); }},
      {"ntime 2 non-hex characters", with_param(7, quoted("zz")), 0,
       [](const mining::Job& j) { EXPECT_STREQ("zz", j.ntime_hex); }},
      {"ntime 6 characters", with_param(7, quoted("65a1b2")), 0, nullptr},
      {"ntime 10 characters", with_param(7, quoted("0a0b0c0dff")), 0, nullptr},
      {"ntime not hex", with_param(7, quoted("65a1b2zz")), 0,
       [](const mining::Job& j) { EXPECT_STREQ("65a1b2zz", j.ntime_hex); }},

      // Fixed-width fields.
      {"prevhash 63 digits", with_param(1, quoted(hex_run(0, 31) + "0")), 0,
       [](const mining::Job& j) {
         EXPECT_EQ(2, j.merkle_count);
         EXPECT_EQ(0x20000000u, j.version);
       }},
      {"prevhash 66 digits", with_param(1, quoted(hex_run(0, 33))), 0, nullptr},
      {"prevhash not hex", with_param(1, quoted(std::string("zz") + hex_run(0, 31))), 0, nullptr},
      {"version 7 digits", with_param(5, quoted("2000000")), 0,
       [](const mining::Job& j) { EXPECT_EQ(0u, j.version); }},
      {"version not hex", with_param(5, quoted("2000000g")), 0, nullptr},
      {"nbits 9 digits", with_param(6, quoted("1d00ffff0")), 0,
       [](const mining::Job& j) { EXPECT_EQ(0u, j.nbits); }},
      {"uppercase hex", with_param(6, quoted("1D00FFFF")), 1,
       [](const mining::Job& j) { EXPECT_EQ(0x1d00ffffu, j.nbits); }},

      // Wrong shape: nothing is read.
      {"job id a number", with_param(0, "17"), 0,
       [](const mining::Job& j) { EXPECT_TRUE(all_zero(j)); }},
      {"ntime null", with_param(7, "null"), 0,
       [](const mining::Job& j) { EXPECT_TRUE(all_zero(j)); }},
      {"7 params", notify_line(base_params(), 7), 0,
       [](const mining::Job& j) { EXPECT_TRUE(all_zero(j)); }},
      {"params an object", "{\"method\":\"mining.notify\",\"params\":{\"a\":1}}", 0,
       [](const mining::Job& j) { EXPECT_TRUE(all_zero(j)); }},
      {"no params", "{\"method\":\"mining.notify\"}", 0,
       [](const mining::Job& j) { EXPECT_TRUE(all_zero(j)); }},
      {"not JSON", "{\"method\":\"mining.notify\",\"params\":[", 0,
       [](const mining::Job& j) { EXPECT_TRUE(all_zero(j)); }},
  };
}

TEST(ParseNotify, Table) {
  for (const NotifyCase& c : notify_cases()) {
    SCOPED_TRACE(c.name);
    mining::Job job;
    std::memset(static_cast<void*>(&job), 0xA5, sizeof job);  // the parser must clear the record first
    const int result = parse_notify_json(c.line.data(), static_cast<uint32_t>(c.line.size()), job);
    EXPECT_EQ(c.valid, result);
    EXPECT_EQ(c.valid, job.valid);
    if (c.check) c.check(job);
  }
}

TEST(ParseNotify, ReadsOnlyLenBytes) {
  // The line without its closing brace, from a buffer of exactly that size.
  const std::string line = notify_line(base_params());
  const size_t cut = line.rfind('}');
  std::vector<char> exact(line.begin(), line.begin() + static_cast<long>(cut));
  mining::Job job;
  EXPECT_EQ(0, parse_notify_json(exact.data(), static_cast<uint32_t>(exact.size()), job));
  EXPECT_TRUE(all_zero(job));

  // The same bytes with the brace, and a longer buffer, parse to a valid job.
  EXPECT_EQ(1, parse_notify_json(line.data(), static_cast<uint32_t>(cut + 1), job));
}

}  // namespace
}  // namespace stratum
