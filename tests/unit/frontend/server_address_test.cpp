// Servers written the ways users write them: the one parser, and the
// endpoints the command line and the configuration file make of each form.
#include "frontend/server_address.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "frontend/config_file.h"
#include "frontend/options.h"
#include "frontend/run_report.h"
#include "stratum/credentials.h"
#include "stratum/network.h"
#include "command_line.h"

namespace frontend {
namespace {

struct Form {
  const char* text;
  const char* host;  // null: refused
  int port;
  bool tls;
  const char* message;  // the line --url prints when refused
  bool rpc = false;     // a node's JSON-RPC endpoint
};

const Form kForms[] = {
    {"pool.example:3333", "pool.example", 3333, false, nullptr},
    {"::1:3333", "::1", 3333, false, nullptr},  // the last colon splits the plain form
    {"[::1]:3333", "::1", 3333, false, nullptr},
    {"[2001:db8::7]:443", "2001:db8::7", 443, false, nullptr},
    {"stratum+tcp://pool.example:3333", "pool.example", 3333, false, nullptr},
    {"STRATUM+TCP://pool.example:3333", "pool.example", 3333, false, nullptr},
    {"tcp://pool.example:3333", "pool.example", 3333, false, nullptr},
    {"stratum+ssl://pool.example:443", "pool.example", 443, true, nullptr},
    {"stratum+tls://pool.example:443/", "pool.example", 443, true, nullptr},
    {"stratum+ssl://[::1]:443", "::1", 443, true, nullptr},
    {"stratum+tcp://127.0.0.1:3333//", "127.0.0.1", 3333, false, nullptr},
    {":3333", "", 3333, false, nullptr},  // accepted here; the connect fails
    {"pool.example", nullptr, 0, false, "--url expects host:port"},
    {"stratum+tcp://pool.example", nullptr, 0, false, "--url expects host:port"},
    {"[::1]", nullptr, 0, false, "--url expects host:port"},
    {"ftp://pool.example:3333", nullptr, 0, false,
     "--url: 'ftp://' is not a scheme the miner speaks (in ftp://pool.example:3333); write the server as "
     "host:port, stratum+tcp://host:port, tcp://host:port, or stratum+ssl:// or stratum+tls:// for TLS, or "
     "http://host:port or https://host:port for a node's JSON-RPC"},
    {"stratum2+tcp://pool.example:3333", nullptr, 0, false,
     "--url: 'stratum2+tcp://' is not a scheme the miner speaks (in stratum2+tcp://pool.example:3333); write "
     "the server as host:port, stratum+tcp://host:port, tcp://host:port, or stratum+ssl:// or stratum+tls:// "
     "for TLS, or http://host:port or https://host:port for a node's JSON-RPC"},
    {"[::1:3333", nullptr, 0, false, "--url: write an IPv6 server as [address]:port (in [::1:3333)"},
    {"http://127.0.0.1:18443", "127.0.0.1", 18443, false, nullptr, true},
    {"HTTPS://node.example:8332/", "node.example", 8332, true, nullptr, true},
    {"http://[::1]:18443", "::1", 18443, false, nullptr, true},
};

class ServerForms : public ::testing::TestWithParam<Form> {
 protected:
  void SetUp() override {
    stratum::N.ep_count = 0;
    for (stratum::Endpoint& ep : stratum::N.ep) ep = stratum::Endpoint{};
  }

  RunOptions parse(std::vector<std::string> args) { return command_line_.parse(std::move(args)); }

  CommandLine command_line_;
};

TEST_P(ServerForms, ParserGivesTheEndpoint) {
  const Form& f = GetParam();
  const ServerParse p = parse_server(f.text);
  ASSERT_EQ(p.server.has_value(), f.host != nullptr);
  if (!f.host) {
    EXPECT_EQ(server_error_text(p, "--url", f.text), f.message);
    return;
  }
  EXPECT_EQ(p.server->host, f.host);
  EXPECT_EQ(p.server->port, std::to_string(f.port));
  EXPECT_EQ(p.server->tls, f.tls);
  EXPECT_EQ(p.server->rpc, f.rpc);
}

TEST_P(ServerForms, CommandLineAddsTheEndpointOrSaysWhyNot) {
  const Form& f = GetParam();
  for (const char* option : {"--url", "-o"}) {
    SetUp();
    testing::internal::CaptureStderr();
    parse({option, f.text, "--worker", "w"});
    const std::string printed = testing::internal::GetCapturedStderr();
    if (!f.host) {
      EXPECT_EQ(stratum::N.ep_count, 0) << option;
      std::string want = f.message;
      if (std::strcmp(option, "-o") == 0) want.replace(0, 5, "-o");
      EXPECT_EQ(printed, want + "\n") << option;
      continue;
    }
    EXPECT_EQ(printed, "") << option;
    ASSERT_EQ(stratum::N.ep_count, 1) << option;
    EXPECT_STREQ(stratum::N.ep[0].host, f.host) << option;
    EXPECT_EQ(stratum::N.ep[0].port, f.port) << option;
    EXPECT_EQ(stratum::N.ep[0].tls, f.tls ? 1 : 0) << option;
    EXPECT_EQ(stratum::N.ep[0].rpc, f.rpc ? 1 : 0) << option;
  }
  // --name=value and the secondary slot, with --tls2 adding to the scheme.
  SetUp();
  testing::internal::CaptureStderr();
  parse({"--url=a:1", std::string("--url2=") + f.text, "--tls2"});
  testing::internal::GetCapturedStderr();
  if (f.host) {
    ASSERT_EQ(stratum::N.ep_count, 2);
    EXPECT_STREQ(stratum::N.ep[1].host, f.host);
    EXPECT_EQ(stratum::N.ep[1].tls, 1);
    EXPECT_EQ(stratum::N.ep[0].tls, 0);
  }
}

TEST_P(ServerForms, ConfigurationFileHostTakesTheSameForms) {
  const Form& f = GetParam();
  if (!f.host || f.host[0] == '\0') return;  // the file has a port key of its own
  // The form as the host key, with the port key missing.
  SavedConfig cfg{};
  std::snprintf(cfg.host, sizeof cfg.host, "%s", f.text);
  std::strcpy(cfg.wallet, "w");
  std::strcpy(cfg.worker, "r");
  cfg.threads = 1;
  const bool plain_ipv6 = std::strchr(f.text, '[') == nullptr && std::string(f.host).find(':') != std::string::npos;
  if (plain_ipv6) return;  // "::1:3333" in a host key is the address ::1:3333: the port key says the port
  EXPECT_TRUE(config_usable(cfg)) << f.text;
  apply_config(cfg);
  ASSERT_EQ(stratum::N.ep_count, 1);
  EXPECT_STREQ(stratum::N.ep[0].host, f.host);
  EXPECT_EQ(stratum::N.ep[0].port, f.port);
  EXPECT_EQ(stratum::N.ep[0].tls, f.tls ? 1 : 0);
  EXPECT_EQ(stratum::N.ep[0].rpc, f.rpc ? 1 : 0);
  // With a port key, that port wins.
  cfg.port = 7;
  apply_config(cfg);
  EXPECT_EQ(stratum::N.ep[0].port, 7);
}

INSTANTIATE_TEST_SUITE_P(Forms, ServerForms, ::testing::ValuesIn(kForms));

TEST(ServerForms, ConfigurationHostWithAnUnknownSchemeIsNotUsable) {
  SavedConfig cfg{};
  std::strcpy(cfg.host, "ftp://pool.example");
  cfg.port = 3333;
  EXPECT_FALSE(config_usable(cfg));
}

TEST(ShortOptions, AreTheirLongForms) {
  stratum::N.ep_count = 0;
  CommandLine line;
  const RunOptions o = line.parse({"-o", "a:1", "-o", "b:2", "-u", "wallet.rig", "-p", "pw", "-t", "3"});
  EXPECT_EQ(stratum::N.ep_count, 1) << "-o is --url: the later one is the primary";
  EXPECT_STREQ(stratum::N.ep[0].host, "b");
  EXPECT_STREQ(stratum::g_worker, "wallet.rig");
  EXPECT_STREQ(stratum::g_password, "pw");
  EXPECT_EQ(o.threads, 3);
  const RunOptions e = line.parse({"--threads=5", "--password=a=b", "--worker=", "--tls=1"});
  EXPECT_EQ(e.threads, 5);
  EXPECT_STREQ(stratum::g_password, "a=b") << "only the first = splits";
  EXPECT_STREQ(stratum::g_worker, "");
  EXPECT_FALSE(e.tls) << "a flag takes no =value: --tls=1 is an unknown argument";
  std::strcpy(stratum::g_password, "x");
}

TEST(RunReport, RatesAndDurationsInHumanUnits) {
  struct Rate {
    double rate;
    const char* text;
  } rates[] = {{0, "0.00 H/s"}, {999.4, "999.40 H/s"}, {1000, "1.00 kH/s"}, {35200000, "35.20 MH/s"},
               {4.2e11, "420.00 GH/s"}, {1.5e12, "1.50 TH/s"}};
  for (const Rate& r : rates) EXPECT_EQ(human_rate(r.rate), r.text);
  EXPECT_EQ(human_duration(0), "0s");
  EXPECT_EQ(human_duration(59), "59s");
  EXPECT_EQ(human_duration(245), "4m 05s");
  EXPECT_EQ(human_duration(3723), "1h 02m 03s");
  EXPECT_EQ(human_duration(-3), "0s");
}

TEST(RunReport, WalletWarningOnlyForAMistypedAddress) {
  struct Case {
    const char* worker;
    bool warned;
  } cases[] = {
      {"vrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnjmc53w.rig1", false},  // valid mainnet
      {"tvrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysn9fmazy.rig1", false},  // valid testnet
      {"VRC1QQQQSYQCYQ5RQWZQFPG9SCRGWPUGPZYSNJMC53W.rig1", false},  // upper case
      {"myaccount.rig1", false},                                      // an account name
      {"vrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnjmc53q.rig1", true},   // checksum typo
      {"vrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnjmc53", true},         // cut short, no worker
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    warn_about_wallet(c.worker);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(!printed.empty(), c.warned) << c.worker << ": " << printed;
    if (c.warned) {
      EXPECT_NE(printed.find("not a valid Bech32/Bech32m string"), std::string::npos) << printed;
      EXPECT_EQ(printed.rfind("warning: ", 0), 0u) << printed;
    }
  }
}

}  // namespace
}  // namespace frontend
