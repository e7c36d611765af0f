// The handshake over a scripted connection (no server): the exact lines
// sent, the notifications kept for the message reader, and what ends it.
#include "stratum/handshake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/stratum/scripted_connection.h"

namespace stratum {
namespace {

// Runs do_subscribe_authorize against a ScriptedConnection, which plays the pool's lines in order
// and keeps what the miner sends. The table feeds one parameterised test that checks the result,
// the notifications kept, the lines sent and the words on stderr; a separate test covers a pool
// that falls silent.
const std::string kSubscribeReply = R"({"id":1,"result":[[["mining.notify","s1"]],"a1b2c3d4",4],"error":null})";
const std::string kAuthorizeReply = R"({"id":2,"result":true,"error":null})";
const std::string kDifficulty = R"({"id":null,"method":"mining.set_difficulty","params":[0.5]})";
const std::string kPing = R"({"id":null,"method":"mining.ping","params":[]})";

struct HandshakeCase {
  const char* name;
  std::vector<std::string> pool;  // the pool's lines, in order
  int result;
  std::vector<std::string> kept;  // the notifications handed to the reader
  // 1 when the pool closes before the subscribe reply, because authorize is sent only after that
  // reply has come.
  size_t sent;                    // lines the miner sent
  const char* said;               // a part of what stderr says ("" for nothing)
};

class HandshakeOverScript : public ::testing::TestWithParam<HandshakeCase> {};

TEST_P(HandshakeOverScript, SendsItsLinesKeepsNotificationsAndEndsAsThePoolDoes) {
  const HandshakeCase& c = GetParam();
  ScriptedConnection conn(c.pool);
  HandshakeSettings settings;
  settings.endpoint = "pool:3333";
  std::vector<std::string> kept;
  Subscription sub;
  testing::internal::CaptureStderr();
  const int result = do_subscribe_authorize(conn, "vrc1wallet.rig", "", &kept, &sub, settings);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, c.result) << err;
  EXPECT_EQ(kept, c.kept);
  // An assertion, since the checks below index the list and must not run if it is shorter than
  // expected.
  ASSERT_EQ(conn.sent.size(), c.sent);
  // Searching back from position 0 makes this a prefix test; it ends at the slash, so the version
  // that follows can change freely.
  EXPECT_EQ(conn.sent[0].rfind(R"({"id":1,"method":"mining.subscribe","params":["vornminer/)", 0), 0u) << conn.sent[0];
  // The empty password passed in goes out as "x", and the line feed is part of what is sent.
  if (c.sent > 1) {
    EXPECT_EQ(conn.sent[1], R"({"id":2,"method":"mining.authorize","params":["vrc1wallet.rig","x"]})"
                            "\n");
  }
  if (c.result == 1) {
    // The reply's "a1b2c3d4" is eight hex digits, thus 4 bytes; the other length is the number
    // after it.
    EXPECT_EQ(sub.extranonce.en1_len, 4);
    EXPECT_EQ(sub.extranonce.en2_len, 4);
  }
  // Silence needs its own branch, because searching for an empty string succeeds in any text.
  if (c.said[0] == '\0') {
    EXPECT_EQ(err, "");
  } else {
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Handshake, HandshakeOverScript,
    ::testing::Values(
        HandshakeCase{"ReplyFirst", {kSubscribeReply, kAuthorizeReply}, 1, {}, 2, ""},
        HandshakeCase{"NotificationsBeforeEachReplyAreKeptInOrder",
                      {kDifficulty, kSubscribeReply, kPing, kDifficulty, kAuthorizeReply},
                      1,
                      {kDifficulty, kPing, kDifficulty},
                      2,
                      ""},
        HandshakeCase{"ClosedBeforeTheSubscribeReply", {}, 0, {}, 1,
                      "subscribe: pool:3333 closed the connection without a reply"},
        HandshakeCase{"ClosedBeforeTheAuthorizeReply", {kSubscribeReply}, 0, {}, 2,
                      "authorize: pool:3333 closed the connection without a reply"},
        HandshakeCase{"WorkerRefused", {kSubscribeReply, R"({"id":2,"result":false,"error":null})"}, 0, {}, 2,
                      "authorize rejected: "}),
    [](const ::testing::TestParamInfo<HandshakeCase>& info) { return std::string(info.param.name); });

TEST(HandshakeOverScript, APoolThatNeverAnswersIsGivenUpAtTheReplyDeadline) {
  // One notification arrives before the silence, and with null passed for the list there is
  // nowhere to keep it. It does not count as the reply, so the handshake still ends at the
  // deadline.
  ScriptedConnection conn({kDifficulty}, NetEnd::kTimedOut);
  HandshakeSettings settings;
  settings.endpoint = "pool:3333";
  settings.reply_timeout_ms = 2000;
  testing::internal::CaptureStderr();
  EXPECT_EQ(do_subscribe_authorize(conn, "w", "x", nullptr, nullptr, settings), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "subscribe: no reply from pool:3333 within 2 s\n");
}

}  // namespace
}  // namespace stratum
