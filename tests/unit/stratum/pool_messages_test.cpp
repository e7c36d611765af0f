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
#include "mining/version_rolling.h"
#include "stratum/reconnect.h"
#include "stratum/submit_ledger.h"

namespace stratum {
namespace {

using mining::G;

// A notify with the given job id (JSON text), nbits and ntime.
std::string notify(const std::string& id_json = "\"4f1a\"", const char* nbits = "1d00ffff",
                   const char* ntime = "65a1b2c3") {
  std::string line = R"({"id":null,"method":"mining.notify","params":[)";
  line += id_json;
  line += R"(,"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f","0100","ffff",[],"20000000",")";
  line += nbits;
  line += R"(",")";
  line += ntime;
  line += R"(",true]})";
  return line;
}

const std::string kNotify = notify();

struct Counters {
  uint32_t accepted, rejected, stale, dup;
  friend bool operator==(const Counters&, const Counters&) = default;
};

Counters counters() { return {G.accepted.load(), G.rejected.load(), G.stale.load(), G.dup.load()}; }

std::string en1_hex() {
  const mining::Extranonce x = mining::current_extranonce();
  std::string out;
  char byte[3];
  for (int32_t i = 0; i < x.en1_len; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", x.en1[i]);
    out += byte;
  }
  return out;
}

// The effect one line has; unset fields mean "unchanged".
struct Case {
  const char* name;
  std::string line;
  int over = 0;
  bool open_submit = false;      // a submit with id 100 (job "j", nonce 42) waits for its reply
  bool published = false;        // kNotify's job is being mined already
  Counters added{0, 0, 0, 0};
  int jobs_published = 0;
  std::string job_id = "4f1a";   // the id of the job published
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
    mining::Extranonce x;
    const uint8_t en1[4] = {0x01, 0x02, 0x03, 0x04};
    std::memcpy(x.en1, en1, 4);
    set_extranonce(x);
    g_submits.clear();
    mining::g_version_mask.store(0);
  }
  void TearDown() override { g_submits.clear(); }
};

TEST_P(PoolMessagesTest, LineChangesExactlyWhatItShould) {
  const Case& c = GetParam();
  if (c.published) {
    testing::internal::CaptureStderr();
    handle_pool_line(kNotify.c_str(), static_cast<int>(kNotify.size()), 0);
    testing::internal::GetCapturedStderr();
  }
  if (c.open_submit) g_submits.sent({100, "j", 42, 0});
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
  EXPECT_EQ(G.has_job.load(), c.jobs_published > 0 || c.published ? 1 : 0);
  {
    std::lock_guard<std::mutex> guard(G.lock);
    const double want_diff = std::isnan(c.diff) ? 1.0 : c.diff;
    EXPECT_EQ(G.share_diff, want_diff);
    mining::u256 want_target;
    mining::target_from_diff(want_target, want_diff);
    EXPECT_EQ(G.share_target, want_target);
    if (c.jobs_published) {
      EXPECT_EQ(G.job.job_id, c.job_id);
      EXPECT_EQ(G.job.valid, 1);
    }
  }
  EXPECT_EQ(en1_hex(), c.en1 ? c.en1 : "01020304");
  EXPECT_EQ(mining::current_extranonce().en2_len, c.en2 >= 0 ? c.en2 : 4);
}

constexpr const char* kBadDifficulty =
    "[diff] mining.set_difficulty ignored: the difficulty must be a finite number above 0\n";
constexpr const char* kBadExtranonce = "[extranonce] malformed mining.set_extranonce, ignored\n";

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
     .message = "[warn] oversized line (" + std::to_string(kNotify.size()) +
                " bytes) drained, not parsed\n"},
    {.name = "UnknownMethodIsIgnored", .line = R"({"id":7,"method":"client.show_message","params":["hi"]})"},

    {.name = "JobIdOf255CharactersIsKeptWhole",
     .line = notify('"' + std::string(255, 'x') + '"'),
     .jobs_published = 1,
     .job_id = std::string(255, 'x'),
     .message = "[job] id=" + std::string(255, 'x') +
                " nbranch=0 bits=1d00ffff net-target top-limb=00000000ffff0000 "
                "share-target top-limb=00000000ffff0000\n"},
    {.name = "JobIdOf256CharactersMakesTheJobInvalid",
     .line = notify('"' + std::string(256, 'x') + '"'),
     .message = "[job] malformed/invalid notify, skipped\n"},
    {.name = "EmptyJobId", .line = notify(R"("")"), .message = "[job] malformed/invalid notify, skipped\n"},
    {.name = "NulInJobId", .line = notify(R"("ab\u0000cd")"), .message = "[job] malformed/invalid notify, skipped\n"},
    {.name = "ControlCharacterInJobId", .line = notify(R"("ab\tcd")"), .message = "[job] malformed/invalid notify, skipped\n"},
    {.name = "LoneSurrogateInJobId", .line = notify(R"("ab\ud800")"), .message = "[job] malformed/invalid notify, skipped\n"},
    {.name = "NonAsciiJobId", .line = notify("\"caf\xc3\xa9\""), .message = "[job] malformed/invalid notify, skipped\n"},
    {.name = "NtimeOfSixDigits", .line = notify(R"("4f1a")", "1d00ffff", "65a1b2"), .message = "[job] malformed/invalid notify, skipped\n"},
    {.name = "NtimeOfTenDigits", .line = notify(R"("4f1a")", "1d00ffff", "65a1b2c3d4"), .message = "[job] malformed/invalid notify, skipped\n"},
    {.name = "SameJobSentAgainLeavesTheWorkersAlone",
     .line = kNotify,
     .published = true,
     .message = "[job] id=4f1a sent again unchanged; mining on\n"},
    {.name = "ChangedJobUnderTheSameIdIsNewWork",
     .line = notify(R"("4f1a")", "1d00ffff", "65a1b2c4"),
     .published = true,
     .jobs_published = 1,
     .message = "[job] id=4f1a nbranch=0 bits=1d00ffff net-target top-limb=00000000ffff0000 "
                "share-target top-limb=00000000ffff0000\n"},
    {.name = "NetworkTargetEasierThanTheShareTargetIsSaid",
     .line = notify(R"("4f1a")", "207fffff"),
     .jobs_published = 1,
     .message = "[job] id=4f1a nbranch=0 bits=207fffff net-target top-limb=7fffff0000000000 "
                "share-target top-limb=00000000ffff0000\n"
                "[job] the network target is easier than the share target: only hashes that meet the "
                "share target are submitted\n"},

    // Share difficulty.
    {.name = "DifficultySet",
     .line = R"({"method":"mining.set_difficulty","params":[0.5]})",
     .diff = 0.5,
     .message = "[diff] share difficulty -> 0.50000000 (target top-limb=00000001fffe0000)\n"},
    {.name = "DifficultyTrueIsOne",
     .line = R"({"method":"mining.set_difficulty","params":[true]})",
     .diff = 1.0,
     .message = "[diff] share difficulty -> 1.00000000 (target top-limb=00000000ffff0000)\n"},
    {.name = "DifficultyZeroIgnored", .line = R"({"method":"mining.set_difficulty","params":[0]})", .message = kBadDifficulty},
    {.name = "DifficultyNegativeIgnored", .line = R"({"method":"mining.set_difficulty","params":[-2]})", .message = kBadDifficulty},
    {.name = "DifficultyInfiniteIgnored", .line = R"({"method":"mining.set_difficulty","params":[1e400]})", .message = kBadDifficulty},
    {.name = "DifficultyStringIgnored", .line = R"({"method":"mining.set_difficulty","params":["8"]})", .message = kBadDifficulty},
    {.name = "DifficultyFalseIgnored", .line = R"({"method":"mining.set_difficulty","params":[false]})", .message = kBadDifficulty},
    {.name = "DifficultyEmptyParamsIgnored", .line = R"({"method":"mining.set_difficulty","params":[]})", .message = kBadDifficulty},
    {.name = "DifficultyNaNLineIgnored",
     .line = R"({"method":"mining.set_difficulty","params":[NaN]})",
     .message = "[diff] malformed mining.set_difficulty line, ignored\n"},
    {.name = "DifficultyInfinityLineIgnored",
     .line = R"({"method":"mining.set_difficulty","params":[Infinity]})",
     .message = "[diff] malformed mining.set_difficulty line, ignored\n"},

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
    {.name = "ExtranonceOfSixteenBytesAndSizeSixteen",
     .line = R"({"method":"mining.set_extranonce","params":["000102030405060708090a0b0c0d0e0f",16]})",
     .en1 = "000102030405060708090a0b0c0d0e0f",
     .en2 = 16,
     .message = "[extranonce] updated: en1=000102030405060708090a0b0c0d0e0f en2_size=16\n"},
    {.name = "ExtranonceEmptyWithSizeEight",
     .line = R"({"method":"mining.set_extranonce","params":["",8]})",
     .en1 = "",
     .en2 = 8,
     .message = "[extranonce] updated: en1= en2_size=8\n"},
    {.name = "ExtranonceOfSixDigits",
     .line = R"({"method":"mining.set_extranonce","params":["aabbcc",2]})",
     .en1 = "aabbcc",
     .en2 = 2,
     .message = "[extranonce] updated: en1=aabbcc en2_size=2\n"},
    {.name = "ExtranonceOfOddLength", .line = R"({"method":"mining.set_extranonce","params":["aabbc"]})", .message = kBadExtranonce},
    {.name = "ExtranonceOfSeventeenBytes",
     .line = R"({"method":"mining.set_extranonce","params":["000102030405060708090a0b0c0d0e0f10"]})",
     .message = kBadExtranonce},
    {.name = "ExtranonceSizeSeventeen", .line = R"({"method":"mining.set_extranonce","params":["aabbccdd",17]})", .message = kBadExtranonce},
    {.name = "ExtranonceSizeZero", .line = R"({"method":"mining.set_extranonce","params":["aabbccdd",0]})", .message = kBadExtranonce},
    {.name = "ExtranonceSizeString", .line = R"({"method":"mining.set_extranonce","params":["aabbccdd","4"]})", .message = kBadExtranonce},
    {.name = "ExtranonceNotHex", .line = R"({"method":"mining.set_extranonce","params":["aabbccxx"]})", .message = kBadExtranonce},
    {.name = "ExtranonceNumber", .line = R"({"method":"mining.set_extranonce","params":[5]})", .message = kBadExtranonce},
    {.name = "ExtranonceNoParams", .line = R"({"method":"mining.set_extranonce"})", .message = kBadExtranonce},

    // Version rolling.
    {.name = "VersionMaskWithinTheRequest",
     .line = R"({"method":"mining.set_version_mask","params":["1fffe000"]})",
     .message = "[version] rolling mask -> 1fffe000\n"},
    {.name = "VersionMaskCutToTheRequest",
     .line = R"({"method":"mining.set_version_mask","params":["ffffffff"]})",
     .message = "[version] rolling mask -> 1fffe000\n"},
    {.name = "VersionMaskNotHex",
     .line = R"({"method":"mining.set_version_mask","params":["1fffe00x"]})",
     .message = "[version] malformed mining.set_version_mask, ignored\n"},
    {.name = "VersionMaskMissing",
     .line = R"({"method":"mining.set_version_mask","params":[]})",
     .message = "[version] malformed mining.set_version_mask, ignored\n"},
    {.name = "ReconnectWithAHostThatIsNoString",
     .line = R"({"method":"client.reconnect","params":[5,3333,0]})",
     .message = "[pool] malformed client.reconnect, ignored\n"},
    // 4295006407 is 2^32 + 39111: read as an unchecked 32-bit number it would wrap into range.
    {.name = "ReconnectWithAPortTextBeyondInt",
     .line = R"({"method":"client.reconnect","params":["pool.example","4295006407",0]})",
     .message = "[pool] malformed client.reconnect, ignored\n"},
    {.name = "ReconnectWithAPortNumberBeyondInt",
     .line = R"({"method":"client.reconnect","params":["pool.example",4295006407,0]})",
     .message = "[pool] malformed client.reconnect, ignored\n"},
    {.name = "ReconnectWithPortZero",
     .line = R"({"method":"client.reconnect","params":["pool.example",0,0]})",
     .message = "[pool] malformed client.reconnect, ignored\n"},

    // Share replies: counted only when they answer an open submit.
    {.name = "ReplyAccepted", .line = reply(R"("result":true,"error":null)"), .open_submit = true, .added = {1, 0, 0, 0}},
    {.name = "ReplyResultFalseWithNullErrorIsRejected",
     .line = reply(R"("result":false,"error":null)"),
     .open_submit = true,
     .added = {0, 1, 0, 0},
     .message = "[share] rejected: job=j nonce=0000002a: result false\n"},
    {.name = "ReplyResultString", .line = reply(R"("result":"ok")"), .open_submit = true, .added = {1, 0, 0, 0}},
    {.name = "ReplyResultNumber", .line = reply(R"("result":1,"error":null)"), .open_submit = true, .added = {1, 0, 0, 0}},
    // The id: the member called exactly "id" (the first of repeated ones), a
    // whole JSON number within range; anything else answers no submit.
    {.name = "ReplyIdAsStringAnswersNothing", .line = R"({"id":"100","result":true,"error":null})", .open_submit = true},
    {.name = "ReplyIdWrittenWithAnExponent", .line = R"({"id":1e2,"result":true,"error":null})", .open_submit = true, .added = {1, 0, 0, 0}},
    {.name = "ReplyIdFraction", .line = R"({"id":100.5,"result":true,"error":null})", .open_submit = true},
    {.name = "ReplyIdNegative", .line = R"({"id":-100,"result":true,"error":null})", .open_submit = true},
    {.name = "ReplyIdOutOfRange", .line = R"({"id":1e300,"result":true,"error":null})", .open_submit = true},
    {.name = "ReplyIdBeyondExactIntegers", .line = R"({"id":9007199254741092,"result":true,"error":null})", .open_submit = true},
    {.name = "ReplyMemberIdleIsNoId", .line = R"({"idle":100,"result":true,"error":null})", .open_submit = true},
    {.name = "ReplyMemberIdleBeforeTheId", .line = R"({"idle":7,"id":100,"result":true,"error":null})", .open_submit = true, .added = {1, 0, 0, 0}},
    {.name = "ReplyDuplicateIdTheFirstCounts", .line = R"({"id":100,"id":7,"result":true,"error":null})", .open_submit = true, .added = {1, 0, 0, 0}},
    {.name = "ReplyDuplicateIdTheSecondIsNotLookedAt", .line = R"({"id":7,"id":100,"result":true,"error":null})", .open_submit = true},
    {.name = "ReplyDuplicateErrorTheFirstCounts",
     .line = reply(R"("result":true,"error":[22,"dup"],"error":null)"),
     .open_submit = true,
     .added = {0, 0, 0, 1},
     .message = "[share] duplicate: job=j nonce=0000002a: error 22: dup\n"},
    {.name = "ReplyResultNullCountsNothing", .line = reply(R"("result":null,"error":null)"), .open_submit = true},
    {.name = "ReplyResultArrayCountsNothing", .line = reply(R"("result":[],"error":null)"), .open_submit = true},
    {.name = "ReplyStale",
     .line = reply(R"("result":null,"error":[21,"Job not found",null])"),
     .open_submit = true,
     .added = {0, 0, 1, 0},
     .message = "[share] stale: job=j nonce=0000002a: error 21: Job not found\n"},
    {.name = "ReplyDuplicate",
     .line = reply(R"("result":null,"error":[22,"Duplicate share",null])"),
     .open_submit = true,
     .added = {0, 0, 0, 1},
     .message = "[share] duplicate: job=j nonce=0000002a: error 22: Duplicate share\n"},
    {.name = "ReplyLowDifficulty",
     .line = reply(R"("result":null,"error":[23,"Low difficulty",null])"),
     .open_submit = true,
     .added = {0, 1, 0, 0},
     .message = "[share] rejected: job=j nonce=0000002a: error 23: Low difficulty\n"},
    {.name = "ReplyCodeAsFraction",
     .line = reply(R"("error":[21.9,"x"])"),
     .open_submit = true,
     .added = {0, 0, 1, 0},
     .message = "[share] stale: job=j nonce=0000002a: error 21: x\n"},
    {.name = "ReplyCodeTrueIsOne",
     .line = reply(R"("error":[true])"),
     .open_submit = true,
     .added = {0, 1, 0, 0},
     .message = "[share] rejected: job=j nonce=0000002a: error 1\n"},
    {.name = "ReplyCodeString",
     .line = reply(R"("error":["21"])"),
     .open_submit = true,
     .added = {0, 1, 0, 0},
     .message = "[share] rejected: job=j nonce=0000002a: error\n"},
    {.name = "ReplyEmptyErrorArray",
     .line = reply(R"("result":true,"error":[])"),
     .open_submit = true,
     .added = {0, 1, 0, 0},
     .message = "[share] rejected: job=j nonce=0000002a: error\n"},
    // The object form is read like the array form: counted and printed alike.
    {.name = "ReplyErrorObjectStale",
     .line = reply(R"("result":null,"error":{"code":21,"message":"Stale\nshare"})"),
     .open_submit = true,
     .added = {0, 0, 1, 0},
     .message = "[share] stale: job=j nonce=0000002a: error 21: Stale?share\n"},
    {.name = "ReplyErrorObjectDuplicate",
     .line = reply(R"("result":null,"error":{"code":22,"message":"Duplicate share"})"),
     .open_submit = true,
     .added = {0, 0, 0, 1},
     .message = "[share] duplicate: job=j nonce=0000002a: error 22: Duplicate share\n"},
    {.name = "ReplyErrorObjectLowDifficulty",
     .line = reply(R"("result":null,"error":{"code":23,"message":"Difficulty too low"})"),
     .open_submit = true,
     .added = {0, 1, 0, 0},
     .message = "[share] rejected: job=j nonce=0000002a: error 23: Difficulty too low\n"},
    {.name = "ReplyErrorObjectWithoutCode",
     .line = reply(R"("result":null,"error":{"message":"nope"})"),
     .open_submit = true,
     .added = {0, 1, 0, 0},
     .message = "[share] rejected: job=j nonce=0000002a: error: nope\n"},
    {.name = "ReplyErrorNumber",
     .line = reply(R"("result":null,"error":21)"),
     .open_submit = true,
     .added = {0, 1, 0, 0},
     .message = "[share] rejected: job=j nonce=0000002a: error\n"},
    {.name = "ReplyErrorString",
     .line = reply(R"("error":"bad share")"),
     .open_submit = true,
     .added = {0, 1, 0, 0},
     .message = "[share] rejected: job=j nonce=0000002a: error: bad share\n"},
    {.name = "ReplyWithoutResultOrError", .line = reply(R"("x":1)"), .open_submit = true},
    {.name = "ReplyToAnIdNeverSentCountsNothing", .line = R"({"id":7,"result":true,"error":null})", .open_submit = true},
    {.name = "ReplyWithoutAnIdCountsNothing", .line = R"({"result":true,"error":null})", .open_submit = true},
    {.name = "ReplyWithNullIdCountsNothing", .line = R"({"id":null,"result":true,"error":null})", .open_submit = true},
    {.name = "ReplyWhenNoSubmitIsOpenCountsNothing", .line = reply(R"("result":true,"error":null)")},
};

INSTANTIATE_TEST_SUITE_P(Lines, PoolMessagesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(PoolReconnect, RequestsAreRecordedForTheSession) {
  struct Case {
    const char* line;
    bool same_server;
    const char* host;
    int port, wait_s;
  } cases[] = {
      {R"({"id":null,"method":"client.reconnect","params":[]})", true, "", 0, 0},
      {R"({"id":null,"method":"client.reconnect"})", true, "", 0, 0},
      {R"({"id":null,"method":"client.reconnect","params":["127.0.0.1",3334,5]})", false, "127.0.0.1", 3334, 5},
      {R"({"id":null,"method":"client.reconnect","params":["localhost","3335","2"]})", false, "localhost", 3335, 2},
      {R"({"id":null,"method":"client.reconnect","params":["localhost",3335]})", false, "localhost", 3335, 0},
      {R"({"id":null,"method":"client.reconnect","params":["localhost",3335,99999]})", false, "localhost", 3335,
       kMaxReconnectWait},
      {R"({"id":null,"method":"client.reconnect","params":["localhost",3335,-4]})", false, "localhost", 3335, 0},
      {R"({"id":null,"method":"client.reconnect","params":["localhost","3335","99999999999"]})", false,
       "localhost", 3335, kMaxReconnectWait},
  };
  for (const Case& c : cases) {
    take_reconnect_request();
    handle_pool_line(c.line, static_cast<int>(std::strlen(c.line)), 0);
    ASSERT_TRUE(reconnect_requested()) << c.line;
    const std::optional<ReconnectRequest> r = take_reconnect_request();
    ASSERT_TRUE(r.has_value()) << c.line;
    EXPECT_FALSE(reconnect_requested());
    EXPECT_EQ(r->same_server, c.same_server) << c.line;
    if (!c.same_server) {
      EXPECT_EQ(r->host, c.host) << c.line;
      EXPECT_EQ(r->port, c.port) << c.line;
      EXPECT_EQ(r->wait_s, c.wait_s) << c.line;
    }
  }
}

TEST(PoolReplies, ASubmitIsCountedOnceWhateverThePoolRepeats) {
  g_submits.clear();
  g_submits.sent({100, "j", 1, 0});
  const uint32_t accepted = G.accepted.load(), rejected = G.rejected.load();
  const std::string yes = R"({"id":100,"result":true,"error":null})";
  const std::string no = R"({"id":100,"result":null,"error":[23,"Low difficulty",null]})";
  testing::internal::CaptureStderr();
  handle_pool_line(yes.c_str(), static_cast<int>(yes.size()), 0);
  handle_pool_line(yes.c_str(), static_cast<int>(yes.size()), 0);
  handle_pool_line(no.c_str(), static_cast<int>(no.size()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(G.accepted.load(), accepted + 1);
  EXPECT_EQ(G.rejected.load(), rejected);
  EXPECT_EQ(g_submits.pending(), 0u);
}

}  // namespace
}  // namespace stratum

namespace stratum {
namespace {

// A difficulty so high that its target is 0 is taken and said once, when
// the pool moves into it; a meetable difficulty in between makes the next
// one said again.
TEST(PoolDifficulty, ATargetNoHashCanMeetIsSaidOnceWhenThePoolMovesIntoIt) {
  {
    std::lock_guard<std::mutex> guard(G.lock);
    G.share_diff = 1.0;
    G.share_target = mining::diff1_target();
  }
  const std::string warn =
      "[warn] no share can meet difficulty 1e+300 (its target is 0): nothing will be submitted until the pool "
      "lowers it; mining goes on\n";
  const struct {
    const char* difficulty;
    bool warned;
  } steps[] = {{"1e300", true}, {"1e300", false}, {"3e299", false}, {"0.5", false}, {"1e300", true},
               {"2.7e67", false}, {"1", false}};
  for (const auto& step : steps) {
    const std::string line = std::string(R"({"method":"mining.set_difficulty","params":[)") + step.difficulty + "]}";
    testing::internal::CaptureStderr();
    handle_pool_line(line.c_str(), static_cast<int>(line.size()), 0);
    const std::string printed = testing::internal::GetCapturedStderr();
    const bool warned = printed.find("[warn] no share can meet difficulty") != std::string::npos;
    EXPECT_EQ(warned, step.warned) << step.difficulty << ": " << printed;
    if (warned && std::string(step.difficulty) == "1e300") {
      EXPECT_NE(printed.find(warn), std::string::npos) << printed;
    }
    EXPECT_EQ(printed.rfind("[diff] share difficulty -> ", 0), 0u) << printed;
    std::lock_guard<std::mutex> guard(G.lock);
    EXPECT_EQ(G.share_diff, std::strtod(step.difficulty, nullptr)) << "the difficulty is taken all the same";
  }
}

}  // namespace
}  // namespace stratum
