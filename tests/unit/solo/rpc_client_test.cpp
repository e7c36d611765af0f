/*
 * Checks how the node client builds its Authorization value, without any connection. The encoder
 * is checked first, because the expected values of the second test are made with it. That test
 * then changes one settings object and its cookie file step by step, so the order of its steps
 * matters.
 */
#include "solo/rpc_client.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/unit/test_env.h"

namespace solo {
namespace {

TEST(Base64, EncodesEveryPaddingCase) {
  // RFC 4648's test vectors.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) EXPECT_EQ(base64(c.in), c.out) << c.in;
}

TEST(Authorization, TakesTheUserAndPasswordOrTheCookiesFirstLine) {
  NodeSettings s;
  s.user = "alice";
  s.password = "p:w";
  std::string why;
  // The password holds a colon itself and must go through whole.
  EXPECT_EQ(authorization(s, &why), "Basic " + base64("alice:p:w"));

  const auto dir = vorn_test::make_temp_dir("vorn-cookie-test-");
  ASSERT_FALSE(dir.empty());
  // User and password stay set, so the empty result below shows that a named cookie file is used
  // instead of them.
  s.cookie_file = (dir / ".cookie").string();
  EXPECT_EQ(authorization(s, &why), "");  // no file yet
  EXPECT_NE(why.find(".cookie"), std::string::npos);
  std::ofstream(s.cookie_file, std::ios::binary) << "__cookie__:abc123\n";
  EXPECT_EQ(authorization(s, &why), "Basic " + base64("__cookie__:abc123"));
  // A node that restarted wrote a new one: it is read again.
  std::ofstream(s.cookie_file, std::ios::binary) << "__cookie__:def456";
  EXPECT_EQ(authorization(s, &why), "Basic " + base64("__cookie__:def456"));
  // Without a colon the line is refused, not sent.
  std::ofstream(s.cookie_file, std::ios::binary) << "no separator";
  EXPECT_EQ(authorization(s, &why), "");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace solo
