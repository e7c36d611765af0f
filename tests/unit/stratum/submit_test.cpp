// The mining.submit line a found share becomes.
#include "stratum/submit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mining/found_share.h"
#include "stratum/credentials.h"

namespace stratum {
namespace {

using mining::clear_found_share;
using mining::offer_found_share;

TEST(Submission, LineFormatAndEscaping) {
  static std::string sent;
  auto capture = [](const char* line) {
    sent = line;
    return 1;
  };
  struct Case {
    const char* worker;
    const char* want;
  } cases[] = {
      {"vrc1wallet.rig1",
       "{\"id\":100,\"method\":\"mining.submit\",\"params\":[\"vrc1wallet.rig1\",\"1f\",\"01000000\","
       "\"65a1b2c3\",\"0000abcd\"]}\n"},
      {"a\"b\\c\n",
       "{\"id\":100,\"method\":\"mining.submit\",\"params\":[\"a\\\"b\\\\c\\u000a\",\"1f\",\"01000000\","
       "\"65a1b2c3\",\"0000abcd\"]}\n"},
  };
  for (const Case& c : cases) {
    std::strcpy(g_worker, c.worker);
    const uint8_t en2[4] = {1, 0, 0, 0};
    ASSERT_TRUE(offer_found_share(0xabcd, "1f", "65a1b2c3", en2, 4));
    EXPECT_FALSE(offer_found_share(1, "x", "y", en2, 4)) << "a full slot drops further shares";
    submit_found(mining::copy_found_share(), capture);
    clear_found_share();
    EXPECT_EQ(sent, c.want);
  }
  std::string long_name(255, 'w');  // the widest worker name the front end keeps
  std::strcpy(g_worker, long_name.c_str());
  const uint8_t en2[1] = {0xab};
  ASSERT_TRUE(offer_found_share(0xffffffff, "j", "t", en2, 1));
  submit_found(mining::copy_found_share(), capture);
  clear_found_share();
  EXPECT_EQ(sent, "{\"id\":100,\"method\":\"mining.submit\",\"params\":[\"" + std::string(250, 'w') +
                      "\",\"j\",\"ab\",\"t\",\"ffffffff\"]}\n");
  g_worker[0] = '\0';
}

}  // namespace
}  // namespace stratum
