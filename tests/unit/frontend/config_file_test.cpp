// The saved configuration: where it lives, how it is read and written, and
// how it becomes the run settings. Each test gets its own APPDATA directory.
#include "frontend/config_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "api/api.h"
#include "stratum/credentials.h"
#include "stratum/network.h"
#include "frontend/settings.h"
#include "command_line.h"

namespace frontend {
namespace {

namespace fs = std::filesystem;

// Environment variables the location depends on, put back after each test.
const char* const kLocationVars[] = {"APPDATA", "XDG_CONFIG_HOME", "HOME"};

class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kLocationVars) {
      const char* v = std::getenv(name);
      saved_env_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
    char tmpl[] = "/tmp/vorn-config-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    setenv("APPDATA", root_.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
  }

  void TearDown() override {
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    if (fs::exists(dir())) fs::permissions(dir(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
    for (size_t i = 0; i < saved_env_.size(); ++i) {
      if (saved_env_[i])
        setenv(kLocationVars[i], saved_env_[i]->c_str(), 1);
      else
        unsetenv(kLocationVars[i]);
    }
  }

  fs::path dir() const { return root_ / "VornMiner"; }
  fs::path file() const { return dir() / "config.txt"; }

  void write_file(const std::string& bytes) {
    fs::create_directories(dir());
    std::ofstream(file(), std::ios::binary) << bytes;
  }

  std::string file_bytes() const {
    std::ifstream in(file(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  SavedConfig read_text(const std::string& bytes) {
    write_file(bytes);
    SavedConfig cfg;
    read_config(cfg);
    return cfg;
  }

  // save_config with its standard output captured.
  std::string save(const SavedConfig& cfg, int* result = nullptr) {
    testing::internal::CaptureStdout();
    const int r = save_config(cfg);
    if (result) *result = r;
    return testing::internal::GetCapturedStdout();
  }

  fs::path root_;
  std::vector<std::optional<std::string>> saved_env_;
};

SavedConfig sample() {
  SavedConfig cfg;
  std::memset(&cfg, 0, sizeof cfg);
  std::strcpy(cfg.mode, "solo");
  std::strcpy(cfg.host, "::1");
  std::strcpy(cfg.host2, "backup.example");
  std::strcpy(cfg.wallet, "vrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnjmc53w");
  std::strcpy(cfg.worker, "rig 7");
  std::strcpy(cfg.cpu_profile, "performance");
  std::strcpy(cfg.password, "p=w d");
  cfg.port = 3333;
  cfg.port2 = 65535;
  cfg.threads = 12;
  cfg.tls = 1;
  cfg.tls2 = 0;
  return cfg;
}

constexpr const char* kSampleText =
    "mode=solo\nhost=::1\nport=3333\nhost2=backup.example\nport2=65535\n"
    "wallet=vrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnjmc53w\nworker=rig 7\nthreads=12\n"
    "cpu_profile=performance\npassword=p=w d\ntls=1\ntls2=0\n";

TEST_F(ConfigFileTest, WriterProducesTheTwelveKeysAndReaderGivesTheRecordBack) {
  const SavedConfig cfg = sample();
  int ok = 0;
  EXPECT_EQ(save(cfg, &ok), "Saved to " + file().string() + "\n");
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(file_bytes(), kSampleText);

  SavedConfig back;
  read_config(back);
  EXPECT_EQ(std::memcmp(&back, &cfg, sizeof cfg), 0) << "record changed across a save and a read";
}

TEST_F(ConfigFileTest, EmptyTextFieldsAreWrittenAsBareKeys) {
  SavedConfig cfg;
  std::memset(&cfg, 0, sizeof cfg);
  save(cfg);
  EXPECT_EQ(file_bytes(),
            "mode=\nhost=\nport=0\nhost2=\nport2=0\nwallet=\nworker=\nthreads=0\ncpu_profile=\n"
            "password=\ntls=0\ntls2=0\n");
}

TEST_F(ConfigFileTest, CrLfAndLfFilesReadTheSame) {
  std::string crlf;
  for (const char* p = kSampleText; *p; ++p) crlf += *p == '\n' ? std::string("\r\n") : std::string(1, *p);
  const SavedConfig lf_cfg = read_text(kSampleText);
  const SavedConfig crlf_cfg = read_text(crlf);
  const SavedConfig want = sample();
  EXPECT_EQ(std::memcmp(&lf_cfg, &want, sizeof want), 0);
  EXPECT_EQ(std::memcmp(&crlf_cfg, &want, sizeof want), 0);
  // Any mix of trailing CR and LF goes.
  EXPECT_STREQ(read_text("host=a\r\r\n\n").host, "a");
}

TEST_F(ConfigFileTest, UsableNeedsHostAndPortAndOfferedAlsoAWallet) {
  struct Case {
    const char* text;
    bool usable, offered;
  } cases[] = {
      {"host=h\nport=1\nwallet=w\n", true, true},
      {"host=h\nport=1\n", true, false},
      {"host=h\nport=1\nwallet=\n", true, false},
      {"host=h\nport=0\nwallet=w\n", false, false},
      {"host=h\nwallet=w\n", false, false},
      {"host=\nport=1\nwallet=w\n", false, false},
      {"host=h\nport=-3\nwallet=w\n", false, false},
      // Reuse does not re-check the range or the wallet.
      {"host=h\nport=99999\nwallet=junk\n", true, true},
  };
  for (const Case& c : cases) {
    const SavedConfig cfg = read_text(c.text);
    EXPECT_EQ(config_usable(cfg), c.usable) << c.text;
    EXPECT_EQ(config_offered(cfg), c.offered) << c.text;
  }
}

TEST_F(ConfigFileTest, ReaderTakesLinesLiterally) {
  SavedConfig cfg = read_text("host = spaced.example\nport=7\n");
  EXPECT_STREQ(cfg.host, "") << "\"host \" is not the key host";

  cfg = read_text("password=a=b\n");
  EXPECT_STREQ(cfg.password, "a=b");

  cfg = read_text("host=first\nhost=second\n");
  EXPECT_STREQ(cfg.host, "second");

  cfg = read_text("mode=poolpoolpool\n");
  EXPECT_STREQ(cfg.mode, "poolpoo");

  cfg = read_text("[VornMiner]\n# comment\nHOST=upper\nworker= w \nunknown=1\n");
  EXPECT_STREQ(cfg.host, "");
  EXPECT_STREQ(cfg.worker, " w ");
}

TEST_F(ConfigFileTest, AByteOrderMarkAtTheStartIsSkipped) {
  SavedConfig cfg = read_text("\xEF\xBB\xBFhost=marked.example\nport=7\n");
  EXPECT_STREQ(cfg.host, "marked.example");
  EXPECT_EQ(cfg.port, 7);
  cfg = read_text("port=7\n\xEF\xBB\xBFhost=later.example\n");
  EXPECT_STREQ(cfg.host, "") << "only the file's first bytes can be a mark";
}

TEST_F(ConfigFileTest, NumbersAreReadAsTheirDecimalPrefix) {
  struct Case {
    const char* text;
    int32_t tls, threads, port;
  } cases[] = {
      {"tls=yes\n", 0, 0, 0},
      {"tls=7\n", 7, 0, 0},
      {"threads= -5\n", 0, -5, 0},
      {"threads=1000\n", 0, 1000, 0},
      {"port=3333abc\n", 0, 0, 3333},
      {"port=+42\n", 0, 0, 42},
  };
  for (const Case& c : cases) {
    const SavedConfig cfg = read_text(c.text);
    EXPECT_EQ(cfg.tls, c.tls) << c.text;
    EXPECT_EQ(cfg.threads, c.threads) << c.text;
    EXPECT_EQ(cfg.port, c.port) << c.text;
  }
}

TEST_F(ConfigFileTest, LongValuesAreCutAndLongLinesArriveInPieces) {
  // 300 characters: 127 kept, the field fully cleared behind them.
  SavedConfig cfg = read_text("host=" + std::string(300, 'h') + "\nhost=short\n");
  EXPECT_STREQ(cfg.host, "short");
  EXPECT_EQ(std::string(cfg.host, sizeof cfg.host), "short" + std::string(sizeof cfg.host - 5, '\0'));

  cfg = read_text("wallet=" + std::string(300, 'w') + "\n");
  EXPECT_EQ(std::string(cfg.wallet), std::string(127, 'w'));

  // 511 characters fill one read; the rest of the line is read as a line.
  cfg = read_text(std::string(511, 'x') + "port=7\n");
  EXPECT_EQ(cfg.port, 7);
}

TEST_F(ConfigFileTest, MissingFileGivesAnEmptyRecord) {
  SavedConfig cfg;
  std::memset(&cfg, 0x5a, sizeof cfg);
  read_config(cfg);
  SavedConfig zero;
  std::memset(&zero, 0, sizeof zero);
  EXPECT_EQ(std::memcmp(&cfg, &zero, sizeof cfg), 0);
}

TEST_F(ConfigFileTest, RecordBecomesTheRunSettings) {
  struct Case {
    int32_t threads;
    int want;
  } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {256, 256}, {1000, 256}};
  for (const Case& c : cases) {
    SavedConfig cfg = sample();
    cfg.threads = c.threads;
    EXPECT_EQ(apply_config(cfg), c.want) << c.threads;
  }

  SavedConfig cfg = sample();
  cfg.tls2 = 5;
  apply_config(cfg);
  ASSERT_EQ(stratum::N.ep_count, 2);
  EXPECT_STREQ(stratum::N.ep[0].host, "::1");
  EXPECT_EQ(stratum::N.ep[0].port, 3333);
  EXPECT_EQ(stratum::N.ep[0].tls, 1);
  EXPECT_STREQ(stratum::N.ep[1].host, "backup.example");
  EXPECT_EQ(stratum::N.ep[1].port, 65535);
  EXPECT_EQ(stratum::N.ep[1].tls, 1);
  EXPECT_STREQ(stratum::g_worker, "vrc1qqqqsyqcyq5rqwzqfpg9scrgwpugpzysnjmc53w.rig 7");
  EXPECT_STREQ(stratum::g_password, "p=w d");

  cfg.host2[0] = '\0';
  cfg.password[0] = '\0';
  std::memset(cfg.wallet, 'w', 127);
  std::memset(cfg.worker, 'k', 127);
  apply_config(cfg);
  EXPECT_EQ(stratum::N.ep_count, 1);
  EXPECT_STREQ(stratum::g_password, "x");
  EXPECT_EQ(std::string(stratum::g_worker), std::string(127, 'w') + "." + std::string(127, 'k'));
}

TEST_F(ConfigFileTest, FileIsPrivateAndMissingDirectoriesArePrivate) {
  // XDG location with neither the base nor VornMiner present yet.
  unsetenv("APPDATA");
  const fs::path base = root_ / "xdg";
  setenv("XDG_CONFIG_HOME", base.c_str(), 1);
  const mode_t old_mask = umask(0);
  save(sample());
  umask(old_mask);
  const auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
  EXPECT_EQ(mode(base), fs::perms::owner_all);
  EXPECT_EQ(mode(base / "VornMiner"), fs::perms::owner_all);
  EXPECT_EQ(mode(base / "VornMiner" / "config.txt"), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ConfigFileTest, ReplacingKeepsTheFilePrivate) {
  write_file("host=old\n");
  fs::permissions(file(), fs::perms::all);
  save(sample());
  EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(file_bytes(), kSampleText);
}

TEST_F(ConfigFileTest, DirectoryComesFromAppDataThenXdgThenHome) {
  struct Case {
    const char* appdata;  // nullptr: unset
    const char* xdg;
    const char* home;
    const char* dir;      // nullptr: no location
  } cases[] = {
      {"/a", "/x", "/h", "/a/VornMiner"},
      {"", "/x", "/h", "/x/VornMiner"},
      {nullptr, "/x", "/h", "/x/VornMiner"},
      {nullptr, "", "/h", "/h/.config/VornMiner"},
      {nullptr, nullptr, "/h", "/h/.config/VornMiner"},
      {"", "", "", nullptr},
      {nullptr, nullptr, nullptr, nullptr},
  };
  const auto set = [](const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  };
  for (const Case& c : cases) {
    set("APPDATA", c.appdata);
    set("XDG_CONFIG_HOME", c.xdg);
    set("HOME", c.home);
    char dir[kConfigDirSize];
    char file[kConfigFileSize];
    const std::string label = std::string("APPDATA=") + (c.appdata ? c.appdata : "(unset)") +
                              " XDG=" + (c.xdg ? c.xdg : "(unset)") + " HOME=" + (c.home ? c.home : "(unset)");
    if (c.dir) {
      ASSERT_EQ(config_dir_path(dir), 1) << label;
      EXPECT_STREQ(dir, c.dir) << label;
      ASSERT_EQ(config_file_path(file), 1) << label;
      EXPECT_EQ(std::string(file), std::string(c.dir) + "/config.txt") << label;
    } else {
      EXPECT_EQ(config_dir_path(dir), 0) << label;
      EXPECT_EQ(config_file_path(file), 0) << label;
    }
  }
}

TEST_F(ConfigFileTest, NoLocationReadsNothingAndCannotSave) {
  setenv("APPDATA", "", 1);
  setenv("XDG_CONFIG_HOME", "", 1);
  unsetenv("HOME");
  SavedConfig cfg;
  read_config(cfg);
  EXPECT_FALSE(config_usable(cfg));
  int ok = 1;
  EXPECT_EQ(save(sample(), &ok), "Could not save configuration (directory not writable?)\n");
  EXPECT_EQ(ok, 0);
}

TEST_F(ConfigFileTest, PathThatDoesNotFitIsNoLocation) {
  // With "/VornMiner" (10 characters) a 390-character base makes 400: one
  // more than the directory path holds. 389 fits exactly.
  std::string base(390, 'd');
  base[0] = '/';
  setenv("APPDATA", base.c_str(), 1);
  char dir[kConfigDirSize];
  char file[kConfigFileSize];
  EXPECT_EQ(config_dir_path(dir), 0);
  EXPECT_EQ(config_file_path(file), 0);
  base.pop_back();
  setenv("APPDATA", base.c_str(), 1);
  ASSERT_EQ(config_dir_path(dir), 1);
  EXPECT_EQ(std::strlen(dir), kConfigDirSize - 1);
  EXPECT_EQ(config_file_path(file), 1);
}

TEST_F(ConfigFileTest, DirectoryThatIsARegularFileCannotBeSavedTo) {
  std::ofstream(dir()) << "not a directory";
  int ok = 1;
  EXPECT_EQ(save(sample(), &ok), "Could not save configuration (directory not writable?)\n");
  EXPECT_EQ(ok, 0);
  EXPECT_TRUE(fs::is_regular_file(dir()));
}

// Only the old file may be in the directory after a failed save: no temporary
// file left behind, and the old bytes unchanged.
void expect_only_old_file(const fs::path& dir, const fs::path& file, const std::string& old) {
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 1u) << "a temporary file was left in " << dir;
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), old);
}

TEST_F(ConfigFileTest, FailedWriteLeavesTheOldFileWhole) {
  // The write of the new file fails part-way: the file-size limit stops it
  // (this works for root too, unlike permission bits).
  const std::string old = "host=old.example\nport=1\nwallet=w\n";
  write_file(old);
  struct rlimit saved_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
  struct rlimit small = saved_limit;
  small.rlim_cur = 64;
  auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int ok = 1;
  const std::string said = save(sample(), &ok);
  setrlimit(RLIMIT_FSIZE, &saved_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(said, "Could not save configuration (directory not writable?)\n");
  EXPECT_EQ(ok, 0);
  expect_only_old_file(dir(), file(), old);
}

TEST_F(ConfigFileTest, ReadOnlyDirectoryLeavesTheOldFileWhole) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: permission bits do not stop root's writes";
  const std::string old = "host=old.example\n";
  write_file(old);
  fs::permissions(dir(), fs::perms::owner_read | fs::perms::owner_exec);
  const std::string said = save(sample());
  fs::permissions(dir(), fs::perms::owner_all);
  EXPECT_EQ(said, "Could not save configuration (directory not writable?)\n");
  expect_only_old_file(dir(), file(), old);
}

}  // namespace
}  // namespace frontend

namespace frontend {
namespace {

// The API keys: written after the twelve only when set, read back, and
// applied unless the command line gave the same option.
TEST_F(ConfigFileTest, ApiKeysAreWrittenOnlyWhenSetAndTheCommandLineWins) {
  const struct {
    const char* api;
    const char* token;
    const char* tail;
  } cases[] = {{"", "", ""},
               {"127.0.0.1:4068", "", "api=127.0.0.1:4068\n"},
               {"", "t=k n", "api_token=t=k n\n"},
               {"[::1]:4068", "s3cret", "api=[::1]:4068\napi_token=s3cret\n"}};
  for (const auto& c : cases) {
    SavedConfig cfg = sample();
    store_key(cfg, *setting_for_key("api"), c.api);
    store_key(cfg, *setting_for_key("api_token"), c.token);
    save(cfg);
    EXPECT_EQ(file_bytes(), std::string(kSampleText) + c.tail) << c.api << " " << c.token;
    SavedConfig back;
    read_config(back);
    EXPECT_EQ(std::memcmp(&back, &cfg, sizeof cfg), 0) << c.api << " " << c.token;
  }

  SavedConfig cfg = sample();
  store_key(cfg, *setting_for_key("api"), "127.0.0.1:4068");
  store_key(cfg, *setting_for_key("api_token"), "from-file");
  api::g_listen.clear();
  api::g_token.clear();
  CommandLine command_line;
  command_line.parse({});
  apply_config(cfg);
  EXPECT_EQ(api::g_listen, "127.0.0.1:4068");
  EXPECT_EQ(api::g_token, "from-file");
  command_line.parse({"--api", "::1:9000", "--api-token", "from-command-line"});
  apply_config(cfg);
  EXPECT_EQ(api::g_listen, "::1:9000");
  EXPECT_EQ(api::g_token, "from-command-line");
  api::g_listen.clear();
  api::g_token.clear();
  command_line.parse({});
}

}  // namespace
}  // namespace frontend
