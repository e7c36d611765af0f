// The mining.submit line a found share becomes, and the ledger that matches
// the pool's replies to the submits they answer.
#include "stratum/submit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "stratum/credentials.h"
#include "stratum/submit_ledger.h"

namespace stratum {
namespace {

mining::FoundShare share(uint32_t nonce, const char* job, const char* ntime, const char* en2hex) {
  mining::FoundShare s;
  s.nonce = nonce;
  std::strcpy(s.job_id, job);
  std::strcpy(s.ntime_hex, ntime);
  std::strcpy(s.en2hex, en2hex);
  return s;
}

// The worker name and the open submits are process-wide; each test starts
// from none and leaves none, even when an assertion fails.
class Submission : public ::testing::Test {
 protected:
  void SetUp() override {
    g_worker[0] = '\0';
    g_submits.clear();
  }
  void TearDown() override {
    g_worker[0] = '\0';
    g_submits.clear();
  }
};

std::string sent;
NetEnd capture(const char* line) {
  sent = line;
  return NetEnd::kOk;
}

TEST_F(Submission, LineFormatAndEscaping) {
  struct Case {
    const char* worker;
    const char* want_params;
  } cases[] = {
      {"vrc1wallet.rig1", R"(["vrc1wallet.rig1","1f","01000000","65a1b2c3","0000abcd"]})"},
      {"a\"b\\c\n", R"(["a\"b\\c\u000a","1f","01000000","65a1b2c3","0000abcd"]})"},
  };
  for (const Case& c : cases) {
    std::strcpy(g_worker, c.worker);
    EXPECT_EQ(submit_line(share(0xabcd, "1f", "65a1b2c3", "01000000"), 100),
              std::string(R"({"id":100,"method":"mining.submit","params":)") + c.want_params + "\n");
  }
  std::string long_name(255, 'w');  // the widest worker name the front end keeps
  std::strcpy(g_worker, long_name.c_str());
  EXPECT_EQ(submit_line(share(0xffffffff, "j", "t", "ab"), 123456789012),
            "{\"id\":123456789012,\"method\":\"mining.submit\",\"params\":[\"" + std::string(250, 'w') +
                "\",\"j\",\"ab\",\"t\",\"ffffffff\"]}\n");
}

TEST_F(Submission, LongJobIdsAndExtranoncesGoOutWhole) {
  std::strcpy(g_worker, "w");
  const std::string id(255, 'J');
  const std::string en2(32, 'e');  // 16 bytes
  EXPECT_EQ(submit_line(share(1, id.c_str(), "00000000", en2.c_str()), 7),
            "{\"id\":7,\"method\":\"mining.submit\",\"params\":[\"w\",\"" + id + "\",\"" + en2 +
                "\",\"00000000\",\"00000001\"]}\n");
}

TEST_F(Submission, EverySubmitCarriesTheNextIdAndIsRecorded) {
  std::strcpy(g_worker, "w");
  std::vector<int64_t> ids;
  for (uint32_t n = 0; n < 3; ++n) {
    ASSERT_EQ(submit_found(share(n, "job", "00000000", "00"), capture), NetEnd::kOk);
    const size_t at = sent.find("\"id\":") + 5;
    ids.push_back(std::stoll(sent.substr(at)));
  }
  EXPECT_GE(ids[0], kFirstSubmitId);
  EXPECT_EQ(ids[1], ids[0] + 1);
  EXPECT_EQ(ids[2], ids[0] + 2);
  EXPECT_EQ(g_submits.pending(), 3u);
  const auto second = g_submits.answered(ids[1]);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->nonce, 1u);
  EXPECT_EQ(second->job_id, "job");
}

TEST(SubmitLedger, AReplyMatchesOnlyAnOpenIdAndOnlyOnce) {
  SubmitLedger ledger;
  const int64_t a = ledger.next_id(), b = ledger.next_id(), c = ledger.next_id();
  EXPECT_EQ(a, kFirstSubmitId);
  ledger.sent({a, "ja", 1, 0});
  ledger.sent({b, "jb", 2, 0});
  ledger.sent({c, "jc", 3, 0});
  EXPECT_FALSE(ledger.answered(1).has_value()) << "the authorize's id is no submit";
  EXPECT_FALSE(ledger.answered(c + 1).has_value()) << "an id never sent";
  EXPECT_FALSE(ledger.answered(-1).has_value()) << "no id at all";
  ASSERT_TRUE(ledger.answered(b).has_value());
  EXPECT_FALSE(ledger.answered(b).has_value()) << "a second reply to the same submit";
  EXPECT_EQ(ledger.answered(c)->job_id, "jc") << "out-of-order replies";
  EXPECT_EQ(ledger.answered(a)->job_id, "ja");
  EXPECT_EQ(ledger.pending(), 0u);
}

TEST(SubmitLedger, ForgetsTheOldestWhenThePoolNeverAnswers) {
  SubmitLedger ledger;
  const int64_t first = ledger.next_id();
  ledger.sent({first, "j", 0, 0});
  for (size_t i = 0; i < SubmitLedger::kMaxPending; ++i) ledger.sent({ledger.next_id(), "j", 0, 0});
  EXPECT_EQ(ledger.pending(), SubmitLedger::kMaxPending);
  EXPECT_FALSE(ledger.answered(first).has_value());
  EXPECT_TRUE(ledger.answered(first + 1).has_value());
}

TEST(SubmitLedger, CountsWhatItForgetsAndWhatWasAnswered) {
  SubmitLedger ledger;
  for (size_t i = 0; i < SubmitLedger::kMaxPending + 7; ++i) ledger.sent({ledger.next_id(), "j", 0, 0});
  EXPECT_EQ(ledger.take_forgotten(), 7u);
  EXPECT_EQ(ledger.take_forgotten(), 0u) << "the count restarts once taken";
  ledger.sent({ledger.next_id(), "j", 0, 0});
  EXPECT_EQ(ledger.take_forgotten(), 1u);
  EXPECT_EQ(ledger.forgotten_total(), 8u) << "the total stays";
  EXPECT_EQ(ledger.answered_total(), 0u);
  EXPECT_TRUE(ledger.answered(kFirstSubmitId + 8).has_value());
  EXPECT_FALSE(ledger.answered(kFirstSubmitId + 8).has_value());
  EXPECT_FALSE(ledger.answered(kFirstSubmitId).has_value()) << "a late reply to a forgotten submit";
  EXPECT_EQ(ledger.answered_total(), 1u) << "only replies that answered an open submit";
  ledger.clear();
  EXPECT_EQ(ledger.forgotten_total(), 8u) << "submits of a closed connection are not counted as forgotten";
}

TEST(SubmitLedger, SessionAndReaderThreadsShareIt) {
  SubmitLedger ledger;
  std::atomic<int64_t> last{0};
  std::atomic<int> matched{0};
  std::thread reader([&] {
    for (int64_t want = kFirstSubmitId; want < kFirstSubmitId + 2000;) {
      if (want > last.load()) continue;
      if (ledger.answered(want)) ++matched;
      ++want;
    }
  });
  for (int i = 0; i < 2000; ++i) {
    const int64_t id = ledger.next_id();
    ledger.sent({id, "j", static_cast<uint32_t>(i), 0});
    last.store(id);
  }
  reader.join();
  EXPECT_EQ(matched.load(), 2000);
}

}  // namespace
}  // namespace stratum
