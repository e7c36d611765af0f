// The reply reader on its own: the id the handshake and the submit ledger
// match replies by. What a reply counts and prints through the message
// reader is in pool_messages_test.cpp.
#include "stratum/reply.h"

#include <gtest/gtest.h>

#include <cstring>

namespace stratum {
namespace {

TEST(ReplyId, OnlyTheExactMemberAsAWholeNumberInRange) {
  const struct {
    const char* line;
    int64_t id;
  } cases[] = {
      {R"({"id":3,"result":true})", 3},
      {R"({"id":0})", 0},
      {R"({"id":1e2})", 100},
      {R"({"id":9007199254740992})", kMaxReplyId},
      {R"({"id":9007199254740994})", -1},
      {R"({"id":1e300})", -1},  // the conversion to an integer would be undefined
      {R"({"id":-1e300})", -1},
      {R"({"id":-3})", -1},
      {R"({"id":3.5})", -1},
      {R"({"id":"3"})", -1},
      {R"({"id":null})", -1},
      {R"({"id":true})", -1},
      {R"({"id":[3]})", -1},
      {R"({"result":true})", -1},
      {R"({"idle":3})", -1},
      {R"({"idle":3,"id":4})", 4},
      {R"({"id":5,"id":6})", 5},
      {R"([3])", -1},
  };
  for (const auto& c : cases) {
    const JsonTree tree = json_parse_tree(c.line, static_cast<uint32_t>(std::strlen(c.line)));
    ASSERT_TRUE(tree) << c.line;
    EXPECT_EQ(reply_id(tree.get()), c.id) << c.line;
  }
  EXPECT_EQ(reply_id(nullptr), -1);
}

}  // namespace
}  // namespace stratum
