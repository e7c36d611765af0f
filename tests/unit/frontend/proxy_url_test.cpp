// The --proxy value: the forms taken, what each part becomes, and refusals
// that never quote the login.
#include "frontend/proxy_url.h"

#include <gtest/gtest.h>

#include <string>

namespace frontend {
namespace {

TEST(ProxyUrl, ReadsTheFormsCurlWrites) {
  const struct {
    const char* text;
    const char* host;
    int port;
    const char* user;
    const char* password;
  } cases[] = {
      {"socks5://127.0.0.1:9050", "127.0.0.1", 9050, "", ""},
      {"SOCKS5H://tor.local:9050/", "tor.local", 9050, "", ""},
      {"socks5h://[::1]:1080", "::1", 1080, "", ""},
      {"socks5://alice:s3cret@127.0.0.1:1080", "127.0.0.1", 1080, "alice", "s3cret"},
      // The password runs to the last '@' and may hold ':'; %XX undone.
      {"socks5://a%40b:p:w@d@h:1", "h", 1, "a@b", "p:w@d"},
      {"socks5://u%3a:%25%20@h:65535", "h", 65535, "u:", "% "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    stratum::ProxySettings p;
    std::string why;
    ASSERT_TRUE(parse_proxy_url(c.text, &p, &why)) << why;
    EXPECT_EQ(p.host, c.host);
    EXPECT_EQ(p.port, c.port);
    EXPECT_EQ(p.user, c.user);
    EXPECT_EQ(p.password, c.password);
    EXPECT_EQ(p.unusable, "");
  }
}

TEST(ProxyUrl, RefusesWhatItCannotUseWithoutQuotingTheLogin) {
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"http://u:secret@h:1", "write the proxy as socks5://HOST:PORT or socks5://USER:PASS@HOST:PORT (socks5h:// alike)"},
      {"socks4://h:1", "write the proxy as socks5://HOST:PORT or socks5://USER:PASS@HOST:PORT (socks5h:// alike)"},
      {"socks5://u:secret@h", "the proxy needs HOST:PORT"},
      {"socks5://u:secret@[::1", "the proxy needs HOST:PORT"},
      {"socks5://u:secret@h:65536", "the proxy's port must be in 1-65535"},
      {"socks5://u:secret@h:+1", "the proxy's port must be in 1-65535"},
      {"socks5://secret@h:1", "the proxy's login must be USER:PASS, each 1-255 bytes (%XX for a special character)"},
      {"socks5://:secret@h:1", "the proxy's login must be USER:PASS, each 1-255 bytes (%XX for a special character)"},
      {"socks5://u:@h:1", "the proxy's login must be USER:PASS, each 1-255 bytes (%XX for a special character)"},
      {"socks5://u:secret%4@h:1", "the proxy's login must be USER:PASS, each 1-255 bytes (%XX for a special character)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    stratum::ProxySettings p;
    std::string why;
    EXPECT_FALSE(parse_proxy_url(c.text, &p, &why));
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(p.host, "") << "nothing is taken from a refused value";
  }
}

}  // namespace
}  // namespace frontend
