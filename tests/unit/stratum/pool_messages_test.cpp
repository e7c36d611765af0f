// What each line a pool sends does to the shared state: a line in, the
// counters, share target, extranonce, published job and message out.
#include "stratum/pool_messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "mining/extranonce.h"
#include "mining/state.h"
#include "mining/targets.h"

namespace stratum {
namespace {

using mining::G;

constexpr const char* kNotify =
    R"({"id":null,"method":"mining.notify","params":["4f1a",)"
    R"("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f","0100","ffff",)"
    R"([],"20000000","1d00ffff","65a1b2c3",true]})";

struct Counters {
  uint32_t accepted, rejected, stale, dup;
  friend bool operator==(const Counters&, const Counters&) = default;
};

Counters counters() { return {G.accepted.load(), G.rejected.load(), G.stale.load(), G.dup.load()}; }

std::string en1_hex() {
  uint8_t b[4];
  mining::load_en1b(b);
  char out[9];
  std::snprintf(out, sizeof out, "%02x%02x%02x%02x", b[0], b[1], b[2], b[3]);
  return out;
}

// The effect one line has; unset fields mean "unchanged".
struct Case {
  const char* name;
  std::string line;
  int over = 0;
  Counters added{0, 0, 0, 0};
  int jobs_published = 0;
  double diff = NAN;             // the share difficulty afterwards
  const char* en1 = nullptr;     // extranonce1 afterwards, hex
  int en2 = -1;                  // extranonce2 size afterwards
  std::string message;           // everything written to standard error
};

class PoolMessagesTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    std::lock_guard<std::mutex> guard(G.lock);
    G.share_diff = 1.0;
    G.share_target = mining::diff1_target();
    G.job = mining::Job{};
    G.has_job.store(0);
    const uint8_t en1[4] = {0x01, 0x02, 0x03, 0x04};
    mining::store_en1b(en1);
    mining::g_en2_len.store(4);
  }
};

TEST_P(PoolMessagesTest, LineChangesExactlyWhatItShould) {
  const Case& c = GetParam();
  const Counters before = counters();
  const int32_t gen_before = G.job_gen.load();

  testing::internal::CaptureStderr();
  handle_pool_line(c.line.c_str(), static_cast<int>(c.line.size()), c.over);
  const std::string printed = testing::internal::GetCapturedStderr();

  EXPECT_EQ(printed, c.message);
  const Counters after = counters();
  EXPECT_EQ((Counters{after.accepted - before.accepted, after.rejected - before.rejected,
                      after.stale - before.stale, after.dup - before.dup}),
            c.added)
      << "accepted/rejected/stale/dup added";
  EXPECT_EQ(G.job_gen.load() - gen_before, c.jobs_published);
  EXPECT_EQ(G.has_job.load(), c.jobs_published > 0 ? 1 : 0);
  {
    std::lock_guard<std::mutex> guard(G.lock);
    const double want_diff = std::isnan(c.diff) ? 1.0 : c.diff;
    EXPECT_EQ(G.share_diff, want_diff);
    mining::u256 want_target;
    mining::target_from_diff(want_target, want_diff);
    EXPECT_EQ(G.share_target, want_target);
    if (c.jobs_published) {
      EXPECT_STREQ(G.job.job_id, "4f1a");
      EXPECT_EQ(G.job.valid, 1);
      EXPECT_EQ(G.job.nbits, 0x1d00ffffu);
    }
  }
  EXPECT_EQ(en1_hex(), c.en1 ? c.en1 : "01020304");
  EXPECT_EQ(mining::g_en2_len.load(), c.en2 >= 0 ? c.en2 : 4);
}

// The table names only what each line changes; the other fields keep their
// "unchanged" defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

std::string reply(const char* members) { return std::string("{\"id\":100,") + members + "}"; }

const Case kCases[] = {
    // Jobs.
    {.name = "ValidNotifyIsPublished",
     .line = kNotify,
     .jobs_published = 1,
     .message = "[job] id=4f1a nbranch=0 bits=1d00ffff net-target top-limb=00000000ffff0000 "
                "share-target top-limb=00000000ffff0000\n"},
    {.name = "InvalidNotifyIsSkipped",
     .line = R"({"method":"mining.notify","params":["1","00","0100","ffff",[],"20000000","1d00ffff","65a1b2c3"]})",
     .message = "[job] malformed/invalid notify, skipped\n"},
    {.name = "NotifyWithSevenParamsIsSkipped",
     .line = R"({"method":"mining.notify","params":["1","2","3","4","5","6","7"]})",
     .message = "[job] malformed/invalid notify, skipped\n"},
    {.name = "UnparsableNotifyLine",
     .line = R"({"method":"mining.notify","params":[)",
     .message = "[job] malformed notify line, skipped\n"},
    {.name = "OtherUnparsableLineIsSilent", .line = "{not json"},
    {.name = "OversizedLineIsDropped",
     .line = kNotify,
     .over = 1,
     .message = "[warn] oversized line (" + std::to_string(std::strlen(kNotify)) +
                " bytes) drained, not parsed\n"},
    {.name = "UnknownMethodIsIgnored", .line = R"({"id":7,"method":"client.show_message","params":["hi"]})"},

    // Share difficulty.
    {.name = "DifficultySet",
     .line = R"({"method":"mining.set_difficulty","params":[0.5]})",
     .diff = 0.5,
     .message = "[diff] share difficulty -> 0.50000000 (target top-limb=00000001fffe0000)\n"},
    {.name = "DifficultyTrueIsOne",
     .line = R"({"method":"mining.set_difficulty","params":[true]})",
     .diff = 1.0,
     .message = "[diff] share difficulty -> 1.00000000 (target top-limb=00000000ffff0000)\n"},
    {.name = "DifficultyZeroIgnored", .line = R"({"method":"mining.set_difficulty","params":[0]})"},
    {.name = "DifficultyNegativeIgnored", .line = R"({"method":"mining.set_difficulty","params":[-2]})"},
    {.name = "DifficultyStringIgnored", .line = R"({"method":"mining.set_difficulty","params":["8"]})"},
    {.name = "DifficultyEmptyParamsIgnored", .line = R"({"method":"mining.set_difficulty","params":[]})"},

    // Extranonce.
    {.name = "ExtranonceWithSize",
     .line = R"({"method":"mining.set_extranonce","params":["aabbccdd",2]})",
     .en1 = "aabbccdd",
     .en2 = 2,
     .message = "[extranonce] updated: en1=aabbccdd en2_size=2\n"},
    {.name = "ExtranonceKeepsSize",
     .line = R"({"method":"mining.set_extranonce","params":["A0B0C0D0"]})",
     .en1 = "a0b0c0d0",
     .message = "[extranonce] updated: en1=A0B0C0D0 en2_size=4\n"},
    {.name = "ExtranonceOfSixDigits",
     .line = R"({"method":"mining.set_extranonce","params":["aabbcc",2]})",
     .message = "[extranonce] malformed mining.set_extranonce, ignored\n"},
    {.name = "ExtranonceNotHex",
     .line = R"({"method":"mining.set_extranonce","params":["aabbccxx"]})",
     .message = "[extranonce] malformed mining.set_extranonce, ignored\n"},
    {.name = "ExtranonceNumber",
     .line = R"({"method":"mining.set_extranonce","params":[5]})",
     .message = "[extranonce] malformed mining.set_extranonce, ignored\n"},
    {.name = "ExtranonceNoParams",
     .line = R"({"method":"mining.set_extranonce"})",
     .message = "[extranonce] malformed mining.set_extranonce, ignored\n"},

    // Share replies.
    {.name = "ReplyAccepted", .line = reply(R"("result":true,"error":null)"), .added = {1, 0, 0, 0}},
    {.name = "ReplyResultFalseWithNullError", .line = reply(R"("result":false,"error":null)"), .added = {1, 0, 0, 0}},
    {.name = "ReplyResultString", .line = reply(R"("result":"ok")"), .added = {1, 0, 0, 0}},
    {.name = "ReplyResultNumber", .line = reply(R"("result":1,"error":null)"), .added = {1, 0, 0, 0}},
    {.name = "ReplyResultNullCountsNothing", .line = reply(R"("result":null,"error":null)")},
    {.name = "ReplyResultArrayCountsNothing", .line = reply(R"("result":[],"error":null)")},
    {.name = "ReplyStale", .line = reply(R"("result":null,"error":[21,"Job not found",null])"), .added = {0, 0, 1, 0}},
    {.name = "ReplyDuplicate", .line = reply(R"("result":null,"error":[22,"Duplicate share",null])"), .added = {0, 0, 0, 1}},
    {.name = "ReplyLowDifficulty", .line = reply(R"("result":null,"error":[23,"Low difficulty",null])"), .added = {0, 1, 0, 0}},
    {.name = "ReplyCodeAsFraction", .line = reply(R"("error":[21.9,"x"])"), .added = {0, 0, 1, 0}},
    {.name = "ReplyCodeTrueIsOne", .line = reply(R"("error":[true])"), .added = {0, 1, 0, 0}},
    {.name = "ReplyCodeString", .line = reply(R"("error":["21"])"), .added = {0, 1, 0, 0}},
    {.name = "ReplyEmptyErrorArray", .line = reply(R"("result":true,"error":[])"), .added = {0, 1, 0, 0}},
    {.name = "ReplyErrorObject", .line = reply(R"("result":null,"error":{"code":21})"), .added = {0, 1, 0, 0}},
    {.name = "ReplyErrorString", .line = reply(R"("error":"bad share")"), .added = {0, 1, 0, 0}},
    {.name = "ReplyWithoutResultOrError", .line = reply(R"("x":1)")},
};

INSTANTIATE_TEST_SUITE_P(Lines, PoolMessagesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace stratum
