// The settings table: every option that is also a configuration key gives
// the same run settings from the command line, from a saved file applied by
// the wizard, and from the same file through --config; --config's order
// against the options around it and its refusals; the service wrapper's
// variables against the table.
#include "frontend/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "api/api.h"
#include "frontend/config_file.h"
#include "solo/rpc_client.h"
#include "frontend/launch.h"
#include "stratum/credentials.h"
#include "stratum/handshake.h"
#include "stratum/network.h"
#include "stratum/socks5.h"
#include "stratum/tls_pin.h"
#include "command_line.h"
#include "tests/unit/test_env.h"

namespace frontend {
namespace {

// The saved file's line end: CR LF on Windows, as its text files have it.
#ifdef _WIN32
constexpr const char* kLineEnd = "\r\n";
#else
constexpr const char* kLineEnd = "\n";
#endif

namespace fs = std::filesystem;

// What a run would use, for comparing the ways of getting there.
struct RunSettings {
  std::vector<std::tuple<std::string, int, int>> servers;
  std::vector<int> rpc;  // per server: a node's JSON-RPC
  std::string worker, password, api, token, miner_api, log_file;
  std::string rpc_user, rpc_password, rpc_cookie, coinbase_text;
  std::string proxy;  // host:port user password
  std::string pins, pins2;
  int threads = 0;
  double suggest = 0;
  bool version_rolling = false, extranonce_subscribe = false;

  bool operator==(const RunSettings&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RunSettings& r) {
  for (const auto& [host, port, tls] : r.servers) out << host << ":" << port << (tls ? "(tls) " : " ");
  return out << "worker=" << r.worker << " password=" << r.password << " api=" << r.api << " token=" << r.token
             << " threads=" << r.threads << " suggest=" << r.suggest << " rolling=" << r.version_rolling
             << " extranonce=" << r.extranonce_subscribe << " rpc_user=" << r.rpc_user
             << " rpc_password=" << r.rpc_password << " rpc_cookie=" << r.rpc_cookie
             << " coinbase_text=" << r.coinbase_text << " proxy=" << r.proxy << " pins=" << r.pins
             << " pins2=" << r.pins2 << " miner_api=" << r.miner_api << " log=" << r.log_file;
}

RunSettings current(int threads) {
  RunSettings r;
  for (int i = 0; i < stratum::N.ep_count; ++i)
    r.servers.emplace_back(stratum::N.ep[i].host, stratum::N.ep[i].port, stratum::N.ep[i].tls);
  for (int i = 0; i < stratum::N.ep_count; ++i) r.rpc.push_back(stratum::N.ep[i].rpc);
  r.rpc_user = solo::g_node_settings.user;
  r.rpc_password = solo::g_node_settings.password;
  r.rpc_cookie = solo::g_node_settings.cookie_file;
  r.coinbase_text = solo::g_node_settings.coinbase_text;
  r.worker = stratum::g_worker;
  r.password = stratum::g_password;
  r.api = api::g_listen;
  r.token = api::g_token;
  r.miner_api = api::g_miner_listen;
  r.log_file = frontend::g_log_file;
  r.threads = threads;
  r.suggest = stratum::g_extensions.suggest_difficulty;
  r.version_rolling = stratum::g_extensions.version_rolling;
  r.extranonce_subscribe = stratum::g_extensions.extranonce_subscribe;
  const stratum::ProxySettings& p = stratum::g_proxy;
  r.proxy = p.host + ":" + std::to_string(p.port) + " " + p.user + " " + p.password;
  r.pins = stratum::pins_text(stratum::g_tls_pins[0]);
  r.pins2 = stratum::pins_text(stratum::g_tls_pins[1]);
  return r;
}

void reset_run_settings() {
  stratum::N.ep_count = 0;
  for (stratum::Endpoint& ep : stratum::N.ep) ep = stratum::Endpoint{};
  stratum::g_worker[0] = '\0';
  std::strcpy(stratum::g_password, "x");
  api::g_listen.clear();
  api::g_token.clear();
  api::g_miner_listen.clear();
  frontend::g_log_file.clear();
  stratum::g_extensions = stratum::PoolExtensions{};
  solo::g_node_settings = solo::NodeSettings{};
  stratum::g_proxy = stratum::ProxySettings{};
  stratum::g_tls_pins[0].clear();
  stratum::g_tls_pins[1].clear();
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = vorn_test::make_temp_dir("vorn-settings-test-");
    ASSERT_FALSE(root_.empty());
    saved_appdata_ = vorn_test::get_env("APPDATA");
    vorn_test::set_env("APPDATA", root_.string().c_str());
    reset_run_settings();
    command_line_.parse({});
  }

  void TearDown() override {
    vorn_test::set_env("APPDATA", saved_appdata_ ? saved_appdata_->c_str() : nullptr);
    std::error_code ec;
    fs::remove_all(root_, ec);
    reset_run_settings();
    command_line_.parse({});
  }

  std::string write(const std::string& name, const std::string& text) {
    const fs::path p = root_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }

  RunOptions parse(std::vector<std::string> args) {
    reset_run_settings();
    return command_line_.parse(std::move(args));
  }

  fs::path root_;
  std::optional<std::string> saved_appdata_;
  CommandLine command_line_;
};

// The command line every case starts from, and the same as keys.
const std::vector<std::string> kBaseArgs = {"--url", "pool.example:3333", "--worker", "w.rig"};
const std::map<std::string, std::string> kBaseKeys = {
    {"host", "pool.example"}, {"port", "3333"}, {"wallet", "w"}, {"worker", "rig"}, {"threads", "1"}};

constexpr const char* kOnePin = "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
constexpr const char* kTwoPins =
    "sha256//ITJbfKuxRirL1Vq5aJpvjc5ex6m1vwm3nHFd8mhm4bo=;sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

struct RoundTrip {
  const char* option;  // the setting the case is for
  std::vector<std::string> args;
  std::map<std::string, std::string> keys;
};

const RoundTrip kRoundTrips[] = {
    {"--mode", {"--mode", "solo"}, {{"mode", "solo"}}},
    {"--url", {"--url", "stratum+ssl://[::1]:4444"}, {{"host", "stratum+ssl://[::1]:4444"}, {"port", "0"}}},
    {"--url", {"--url", "http://127.0.0.1:18443"}, {{"host", "http://127.0.0.1:18443"}, {"port", "0"}}},
    {"--url2", {"--url2", "b.example:5555"}, {{"host2", "b.example"}, {"port2", "5555"}}},
    {"--worker", {"--worker", "vrc1abc.rig 7"}, {{"wallet", "vrc1abc"}, {"worker", "rig 7"}}},
    {"--threads", {"--threads", "2"}, {{"threads", "2"}}},
    {"--password", {"--password", "p=w d"}, {{"password", "p=w d"}}},
    {"--tls", {"--tls"}, {{"tls", "1"}}},
    {"--tls2", {"--url2", "b.example:5555", "--tls2"}, {{"host2", "b.example"}, {"port2", "5555"}, {"tls2", "1"}}},
    {"--api", {"--api", "127.0.0.1:4068"}, {{"api", "127.0.0.1:4068"}}},
    {"--api-token", {"--api-token", "s3 cret"}, {{"api_token", "s3 cret"}}},
    {"--suggest-difficulty", {"--suggest-difficulty", "0.25"}, {{"suggest_difficulty", "0.25"}}},
    {"--version-rolling", {"--version-rolling"}, {{"version_rolling", "1"}}},
    {"--extranonce-subscribe", {"--extranonce-subscribe"}, {{"extranonce_subscribe", "1"}}},
    {"--rpc-user", {"--rpc-user", "miner one"}, {{"rpc_user", "miner one"}}},
    {"--rpc-password", {"--rpc-password", "p:w=d"}, {{"rpc_password", "p:w=d"}}},
    {"--rpc-cookie", {"--rpc-cookie", "/var/lib/node/.cookie"}, {{"rpc_cookie", "/var/lib/node/.cookie"}}},
    {"--coinbase-text", {"--coinbase-text", "solo / home"}, {{"coinbase_text", "solo / home"}}},
    {"--proxy", {"--proxy", "socks5h://u%40x:p@ss@[::1]:9050"}, {{"proxy", "socks5h://u%40x:p@ss@[::1]:9050"}}},
    {"--tls-pin", {"--tls-pin", kTwoPins}, {{"tls_pin", kTwoPins}}},
    {"--tls-pin2", {"--url2", "b.example:5555", "--tls-pin2", kOnePin},
     {{"host2", "b.example"}, {"port2", "5555"}, {"tls_pin2", kOnePin}}},
    {"--api-miner", {"--api-miner", "127.0.0.1:4028"}, {{"api_miner", "127.0.0.1:4028"}}},
    {"--log-file", {"--log-file", "/var/log/vorn miner.log"}, {{"log_file", "/var/log/vorn miner.log"}}},
};

TEST_F(SettingsTest, EveryOptionThatIsAKeyRoundTripsThroughASavedFile) {
  std::set<std::string> covered;
  for (const RoundTrip& c : kRoundTrips) covered.insert(c.option);
  for (const Setting& s : settings()) {
    if (!s.option || !s.key) continue;
    EXPECT_TRUE(covered.count(s.option)) << s.option << " has no round-trip case";
  }

  for (const RoundTrip& c : kRoundTrips) {
    SCOPED_TRACE(c.option);
    // From the command line.
    std::vector<std::string> args = kBaseArgs;
    if (std::string(c.option) == "--url") args.erase(args.begin(), args.begin() + 2);
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunSettings from_options = current(parse(args).threads);

    // The same as keys, saved by the writer and read back by the wizard's reader.
    SavedConfig cfg;
    std::memset(&cfg, 0, sizeof cfg);
    std::map<std::string, std::string> keys = kBaseKeys;
    for (const auto& [k, v] : c.keys) keys[k] = v;
    for (const auto& [k, v] : keys) store_key(cfg, *setting_for_key(k.c_str()), v.c_str());
    testing::internal::CaptureStdout();
    ASSERT_EQ(save_config(cfg), 1);
    testing::internal::GetCapturedStdout();
    SavedConfig back;
    read_config(back);
    EXPECT_EQ(std::memcmp(&back, &cfg, sizeof cfg), 0) << "record changed across a save and a read";

    // Applied as the wizard applies it, after an empty command line.
    parse({});
    const int threads = apply_config(back);
    EXPECT_EQ(current(threads), from_options) << "applied by the wizard";

    // And through --config.
    char path[kConfigFileSize];
    ASSERT_EQ(config_file_path(path), 1);
    const RunOptions o = parse({"--config", path});
    EXPECT_FALSE(o.refused);
    EXPECT_EQ(current(o.threads), from_options) << "through --config";
  }
}

TEST_F(SettingsTest, SavedFileKeepsTheKeyOrderOfTheTable) {
  SavedConfig cfg;
  std::memset(&cfg, 0, sizeof cfg);
  for (const Setting& s : settings())
    if (s.key) store_key(cfg, s, "1");
  std::string want;
  for (const char* key : {"mode", "host", "port", "host2", "port2", "wallet", "worker", "threads", "cpu_profile",
                          "password", "tls", "tls2", "api", "api_token", "suggest_difficulty", "version_rolling",
                          "extranonce_subscribe", "rpc_user", "rpc_password", "rpc_cookie", "coinbase_text",
                          "proxy", "tls_pin", "tls_pin2", "api_miner", "log_file"})
    want += std::string(key) + "=1" + kLineEnd;
  testing::internal::CaptureStdout();
  save_config(cfg);
  testing::internal::GetCapturedStdout();
  char path[kConfigFileSize];
  ASSERT_EQ(config_file_path(path), 1);
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), want);
}

TEST_F(SettingsTest, ConfigFileSitsWhereItStandsOnTheCommandLine) {
  const std::string file = write("miner.conf",
                                 "host=file.example\nport=1111\nwallet=fw\nworker=frig\nthreads=3\n"
                                 "password=filepw\napi=127.0.0.1:7000\n");
  struct Case {
    std::vector<std::string> args;
    std::string host, worker, password, api;
    int threads;
  } cases[] = {
      // Options after the file override it.
      {{"--config", file, "--url", "cli.example:2222", "-t", "2", "--api", "::1:8000"},
       "cli.example", "fw.frig", "filepw", "::1:8000", 2},
      // The file overrides the options before it.
      {{"--url", "cli.example:2222", "--worker", "c.w", "-p", "clipw", "--config", file},
       "file.example", "fw.frig", "filepw", "127.0.0.1:7000", 3},
      // A key the file leaves out keeps what came before.
      {{"--url", "cli.example:2222", "--tls", "--config", write("part.conf", "threads=2\n")},
       "cli.example", "", "x", "", 2},
  };
  for (const Case& c : cases) {
    const RunOptions o = parse(c.args);
    ASSERT_FALSE(o.refused) << c.args[0];
    ASSERT_EQ(stratum::N.ep_count, 1) << c.args[0];
    EXPECT_EQ(stratum::N.ep[0].host, c.host) << c.args[0];
    EXPECT_EQ(stratum::g_worker, c.worker) << c.args[0];
    EXPECT_EQ(stratum::g_password, c.password) << c.args[0];
    EXPECT_EQ(api::g_listen, c.api) << c.args[0];
    EXPECT_EQ(o.threads, c.threads) << c.args[0];
  }
  EXPECT_EQ(stratum::N.ep[0].tls, 1) << "a file without tls keeps --tls";

  // Each server is a setting of its own: --url and host the primary, --url2
  // and host2 the secondary, the later one winning for that server only (the
  // service wrapper passes --config first and VORNMINER_URL2 after it).
  const std::string two = write("two.conf", "host=a.example\nport=1\nhost2=b.example\nport2=2\n");
  const std::string one = write("one.conf", "host=a.example\nport=1\n");
  const struct ServerCase {
    std::vector<std::string> args;
    std::vector<std::string> hosts;
  } server_cases[] = {
      {{"--config", two, "--url", "c.example:3"}, {"c.example", "b.example"}},
      {{"--config", two, "--url2", "c.example:3"}, {"a.example", "c.example"}},
      {{"--config", one, "--url2", "c.example:3"}, {"a.example", "c.example"}},
      {{"--url2", "c.example:3", "--config", one}, {"a.example", "c.example"}},
      {{"--url", "c.example:3", "--url2", "d.example:4", "--config", two}, {"a.example", "b.example"}},
      {{"--url", "c.example:3", "--config", one}, {"a.example"}},
  };
  for (const ServerCase& c : server_cases) {
    parse(c.args);
    ASSERT_EQ(stratum::N.ep_count, static_cast<int>(c.hosts.size())) << c.args[0] << " " << c.args[1];
    for (size_t i = 0; i < c.hosts.size(); ++i)
      EXPECT_EQ(stratum::N.ep[i].host, c.hosts[i]) << c.args[0] << " " << c.args[1] << " " << c.args[2];
  }
}

// A --config file is written by hand: blanks around keys and values, comment
// lines and the byte-order mark an editor writes are not part of any key.
TEST_F(SettingsTest, HandWrittenConfigFileTakesBlanksCommentsAndAByteOrderMark) {
  const struct Case {
    std::string text;
    const char* host;
    int threads;
  } cases[] = {
      {"host = 127.0.0.1\nport=1\n", "127.0.0.1", 0},
      {"\thost\t=\t127.0.0.2 \t\nport = 1\n", "127.0.0.2", 0},
      {"#threads=4\n; threads=5\n   # host=b\nhost=127.0.0.3\nport=1\n", "127.0.0.3", 0},
      {"\xEF\xBB\xBFhost=127.0.0.4\r\nport=1\r\nthreads = 2\r\n", "127.0.0.4", 2},
      {"\xEF\xBB\xBF# a comment first\nhost=127.0.0.5\nport=1\n", "127.0.0.5", 0},
  };
  for (const Case& c : cases) {
    const std::string file = write("hand.conf", c.text);
    testing::internal::CaptureStderr();
    const RunOptions o = parse({"--config", file, "--worker", "w"});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(o.refused) << c.text << said;
    ASSERT_GE(stratum::N.ep_count, 1) << c.text;
    EXPECT_STREQ(stratum::N.ep[0].host, c.host) << c.text;
    EXPECT_EQ(stratum::N.ep[0].port, 1) << c.text;
    if (c.threads) {
      EXPECT_EQ(o.threads, c.threads) << c.text;
    }
  }
}

TEST_F(SettingsTest, ABadThreadCountInAFileQuotesTheTextGiven) {
  for (const auto& [value, shown] : std::vector<std::pair<std::string, std::string>>{
           {"abc", "'abc'"}, {"0", "'0'"}, {" 4x ", "'4x'"}, {"", "''"}}) {
    const std::string file = write("t.conf", "host=h\nport=1\nthreads=" + value + "\n");
    testing::internal::CaptureStderr();
    const RunOptions o = parse({"--config", file});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.substr(0, said.find('\n') + 1),
              "warning: " + file + ":3: threads " + shown + " is not a thread count; using " +
                  std::to_string(o.threads) + "\n")
        << value;
  }
}

TEST_F(SettingsTest, AWalletWithoutAWorkerLineMinesAsTheDefaultWorker) {
  const std::string file = write("w.conf", "host=h\nport=1\nwallet=vrc1wallet\n");
  parse({"--config", file});
  EXPECT_EQ(std::string(stratum::g_worker), "vrc1wallet." + default_worker_name());
  EXPECT_FALSE(default_worker_name().empty());
  const std::string named = write("n.conf", "host=h\nport=1\nwallet=vrc1wallet\nworker=rig7\n");
  parse({"--config", named});
  EXPECT_STREQ(stratum::g_worker, "vrc1wallet.rig7");
}

// The names other miners use: --user, --pass and -c for --worker, --password
// and --config, also as --user=W.
TEST_F(SettingsTest, OtherMinersOptionNamesAreAliases) {
  const std::string file = write("c.conf", "host=h\nport=1\n");
  RunOptions o = parse({"-c", file, "--user", "wal.w1", "--pass", "secret"});
  EXPECT_FALSE(o.refused);
  EXPECT_EQ(stratum::N.ep_count, 1);
  EXPECT_STREQ(stratum::g_worker, "wal.w1");
  EXPECT_STREQ(stratum::g_password, "secret");
  o = parse({"--user=wal.w2", "--pass=p2", "--url", "h:1"});
  EXPECT_STREQ(stratum::g_worker, "wal.w2");
  EXPECT_STREQ(stratum::g_password, "p2");
  const char* inline_value = nullptr;
  EXPECT_EQ(setting_for_argument("-c=x", &inline_value), nullptr) << "a short name takes no =value";
}

TEST_F(SettingsTest, ConfigFileRefusalsNameTheFileTheLineAndTheKey) {
  const struct Case {
    std::string text;
    const char* said;  // after "error: <file>:"
  } cases[] = {
      {"host=a\nport=1\nthraeds=4\n", "3: unknown key 'thraeds'"},
      {"host=a\r\nport=99999\r\n", "2: port 99999 is not in 1-65535"},
      {"wallet=w\nhost=127.0.0.1:99999\n", "2: host 127.0.0.1:99999: port 99999 is not in 1-65535"},
      {"host=a.example\n", "1: host a.example: no port (give it as host:port or in a port line)"},
      {"host=\nport=1\n", "1: host: no host"},
      {"host=gopher://a:1\n",
       "1: host: 'gopher://' is not a scheme the miner speaks (in gopher://a:1); write the server as host:port, "
       "stratum+tcp://host:port, tcp://host:port, or stratum+ssl:// or stratum+tls:// for TLS, or "
       "http://host:port or https://host:port for a node's JSON-RPC"},
      {"# no comment syntax\n\napi=localhost:1\n",
       "3: api expects HOST:PORT with an IP address as HOST, not 'localhost:1'"},
      {std::string(600, 'x') + "\nmode=pool\nHost=a\n", "3: unknown key 'Host'"},
      {"proxy=http://u:secret@a:1\n",
       "1: proxy: write the proxy as socks5://HOST:PORT or socks5://USER:PASS@HOST:PORT (socks5h:// alike)"},
      {"tls_pin2=sha256//AAAA\n",
       "1: tls_pin2: 'sha256//AAAA' is not a pin: write sha256// and the 44-character base64 of the key's "
       "SHA-256 (vornminer --tls-print-pin HOST:PORT shows it)"},
  };
  for (const Case& c : cases) {
    const std::string file = write("bad.conf", c.text);
    testing::internal::CaptureStderr();
    const RunOptions o = parse({"--url", "a:1", "--config", file, "--worker", "w"});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(o.refused) << c.text;
    EXPECT_EQ(said, "error: " + file + ":" + c.said + "\n") << c.text;
    EXPECT_STREQ(stratum::g_worker, "") << "the pass stops at the refusal";
  }
}

// The wizard's twelve keys replace the command line's; the later keys give
// way to the same setting on the command line or in its --config file.
TEST_F(SettingsTest, WizardRecordYieldsToTheCommandLineOnlyForTheLaterKeys) {
  SavedConfig cfg;
  std::memset(&cfg, 0, sizeof cfg);
  for (const auto& [k, v] : kBaseKeys) store_key(cfg, *setting_for_key(k.c_str()), v.c_str());
  store_key(cfg, *setting_for_key("api"), "127.0.0.1:1");
  store_key(cfg, *setting_for_key("suggest_difficulty"), "0.5");
  const std::string file = write("cli.conf", "api=127.0.0.1:2\n");
  parse({"--url", "cli.example:9", "--worker", "c.w", "-t", "2", "--config", file, "--suggest-difficulty", "3"});
  const int threads = apply_config(cfg);
  EXPECT_EQ(threads, 1);
  EXPECT_STREQ(stratum::N.ep[0].host, "pool.example");
  EXPECT_STREQ(stratum::g_worker, "w.rig");
  EXPECT_EQ(api::g_listen, "127.0.0.1:2");
  EXPECT_DOUBLE_EQ(stratum::g_extensions.suggest_difficulty, 3.0);
}

// The service wrapper passes each variable of the table as its option (the
// API token through the environment), and names no other.
TEST_F(SettingsTest, ServiceWrapperListMatchesTheTable) {
  std::ifstream in(std::string(VORN_SOURCE_DIR) + "/contrib/vornminer-service-wrapper");
  std::stringstream text;
  text << in.rdbuf();
  const std::string wrapper = text.str();
  const size_t begin = wrapper.find("<<EOF\n");
  const size_t end = wrapper.find("\nEOF\n", begin);
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::set<std::pair<std::string, std::string>> listed;
  std::istringstream lines(wrapper.substr(begin + 6, end - begin - 6));
  for (std::string name, option; lines >> name >> option;) listed.emplace(name, option);

  std::set<std::pair<std::string, std::string>> want;
  for (const Setting& s : settings())
    if (s.env && std::strcmp(s.env, "VORNMINER_API_TOKEN") != 0) want.emplace(s.env, s.option);
  EXPECT_EQ(listed, want);
  EXPECT_NE(wrapper.find("export VORNMINER_API_TOKEN"), std::string::npos);

  // Every VORNMINER_ name in the wrapper is one of the table's, or the free-form options.
  const std::regex name("VORNMINER_[A-Z0-9_]+");
  for (auto it = std::sregex_iterator(wrapper.begin(), wrapper.end(), name); it != std::sregex_iterator(); ++it) {
    const std::string n = it->str();
    bool known = n == "VORNMINER_ARGS";
    for (const Setting& s : settings()) known = known || (s.env && n == s.env);
    EXPECT_TRUE(known) << n;
  }
}

}  // namespace
}  // namespace frontend
