// The system services behind the small platform headers: the processor
// count, thread pinning, the clocks, the terminal test, stop signals and the
// immediate exit, the per-user configuration place, directory creation and
// the one-step file replacement with the system's line ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/cpu.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "platform/tty.h"
#include "tests/unit/test_env.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

using vorn_test::set_env;

// Sets environment variables for one test and puts the old values back.
class EnvOverride {
 public:
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    set_env(name, value);
  }
  ~EnvOverride() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      set_env(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A fresh directory under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir() {
    const auto tag = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = fs::temp_directory_path() / ("vorn-platform-" + std::to_string(tag));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Cpu, CountIsAtLeastOneAndNoMoreThanTheMachineHas) {
  const int n = logical_cpu_count();
  EXPECT_GE(n, 1);
  const unsigned machine = std::thread::hardware_concurrency();
  if (machine > 0) {
    EXPECT_LE(n, static_cast<int>(machine));
  }
}

TEST(Threads, PinningToTheFirstProcessorSucceedsAndANegativeOneIsRefused) {
  bool pinned = false;
  bool negative = true;
  // On a thread of its own, so the test runner's thread stays where it was.
  std::thread t([&] {
    pinned = pin_current_thread(0);
    negative = pin_current_thread(-1);
  });
  t.join();
  EXPECT_TRUE(pinned);
  EXPECT_FALSE(negative);
}

int g_exit_order[3];
int g_exit_count = 0;
void record_exit(void* tag) { g_exit_order[g_exit_count++] = *static_cast<int*>(tag); }

TEST(Threads, ExitCallsRunWhenTheThreadEndsNewestFirst) {
  static int tags[] = {1, 2, 3};
  g_exit_count = 0;
  bool ran_early = true;
  std::thread t([&] {
    for (int& tag : tags) at_thread_exit(record_exit, &tag);
    ran_early = g_exit_count != 0;
  });
  t.join();
  EXPECT_FALSE(ran_early) << "an exit call ran before its thread ended";
  ASSERT_EQ(g_exit_count, 3);
  EXPECT_EQ(g_exit_order[0], 3);
  EXPECT_EQ(g_exit_order[1], 2);
  EXPECT_EQ(g_exit_order[2], 1);
}

// Threads that end at once, started and left while joinable threads come
// and go, as name lookups of address literals are started beside a
// session's reader and workers: every body runs once, and every joinable
// thread can still be joined.
TEST(Threads, DetachedThreadsThatEndAtOnceLeaveJoinableThreadsJoinable) {
  constexpr int kRounds = 400;
  std::atomic<int> ran{0};
  int join_failures = 0;
  std::string first_failure;
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_TRUE(start_detached([&ran] { ran.fetch_add(1); }));
    std::thread joinable([] {});
    try {
      joinable.join();
    } catch (const std::system_error& e) {
      if (join_failures++ == 0) first_failure = e.what();
      joinable.detach();
    }
  }
  EXPECT_EQ(join_failures, 0) << "first: " << first_failure;
  for (int waited = 0; waited < 1000 && ran.load() < kRounds; ++waited) sleep_ms(10);
  EXPECT_EQ(ran.load(), kRounds);
}

// The shape that broke joins under mingw-w64's threads library: a thread
// nobody joins returns from its body at once but takes its time in its exit
// calls; a second one, left while it runs, ends after that exit; threads
// started afterwards must still be joinable. (With std::thread detached
// after the first body returned, the second join here failed with "No such
// process".)
TEST(Threads, AThreadNobodyJoinsEndingSlowlyLeavesLaterThreadsJoinable) {
  std::atomic<int> body_returned{0};
  ASSERT_TRUE(start_detached([&body_returned] {
    at_thread_exit([](void*) { sleep_ms(200); }, nullptr);
    body_returned.store(1);
  }));
  for (int waited = 0; waited < 1000 && body_returned.load() == 0; ++waited) sleep_ms(1);
  ASSERT_TRUE(start_detached([] { sleep_ms(100); }));
  sleep_ms(600);  // both have ended
  std::thread later[2] = {std::thread([] { sleep_ms(20); }), std::thread([] { sleep_ms(20); })};
  int join_failures = 0;
  for (std::thread& t : later) {
    try {
      t.join();
    } catch (const std::system_error&) {
      ++join_failures;
      t.detach();
    }
  }
  EXPECT_EQ(join_failures, 0);
}

TEST(Threads, DetachedBodyOwnsWhatItCarries) {
  std::atomic<int> seen{0};
  auto value = std::make_unique<int>(7);
  ASSERT_TRUE(start_detached([&seen, held = std::move(value)] { seen.store(*held); }));
  for (int waited = 0; waited < 1000 && seen.load() == 0; ++waited) sleep_ms(10);
  EXPECT_EQ(seen.load(), 7);
}

TEST(Clock, SteadyClockAdvancesAcrossASleep) {
  const int64_t start_ns = steady_ns();
  const int64_t start_ms = steady_ms();
  sleep_ms(30);
  const int64_t waited_ns = steady_ns() - start_ns;
  EXPECT_GE(waited_ns, 25'000'000) << "sleep_ms(30) returned early";
  EXPECT_LT(waited_ns, 5'000'000'000LL);
  EXPECT_GE(steady_ms() - start_ms, 25);
}

TEST(Clock, ShortSleepsWaitAtLeastTheirTime) {
  const int64_t start = steady_ns();
  sleep_us(1500);
  EXPECT_GE(steady_ns() - start, 1'400'000);
}

TEST(Clock, WallClockSecondsAreTheEpochSeconds) {
  const int64_t before = static_cast<int64_t>(std::time(nullptr));
  const int64_t now = now_seconds();
  EXPECT_GE(now, before);
  EXPECT_LE(now, before + 2);
}

TEST(Tty, StandardInputFromAFileIsNoTerminal) {
  TempDir dir;
  const fs::path input = dir.path() / "input.txt";
  std::ofstream(input) << "STOP\n";
  ASSERT_NE(std::freopen(input.string().c_str(), "r", stdin), nullptr);
  EXPECT_FALSE(stdin_is_terminal());
}

int g_last_signal = 0;
void record_signal(int signal_number) { g_last_signal = signal_number; }

TEST(Process, InterruptAndTerminationReachTheStopHandler) {
  for (int signal_number : {SIGINT, SIGTERM}) {
    g_last_signal = 0;
    // Installed anew each time: the Windows runtime resets a handler to the
    // default action once it has run.
    install_stop_signals(record_signal);
    ASSERT_EQ(std::raise(signal_number), 0);
    EXPECT_EQ(g_last_signal, signal_number);
  }
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

TEST(ProcessDeathTest, ExitNowEndsTheProcessWithTheStatus) {
  // "fast": the child is a fork, not the test program started again, which
  // an emulator running a cross-built binary could not do (no thread of this
  // program is running here). Windows always starts a new process.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(exit_now(3), testing::ExitedWithCode(3), "");
}

TEST(Paths, ConfigurationPlaceIsUnderAppdataWithTheSystemSeparator) {
  EnvOverride env;
  env.set("APPDATA", "base");
  EXPECT_EQ(user_config_dir("VornMiner"), std::string("base") + kPathSeparator + "VornMiner");
#ifdef _WIN32
  EXPECT_EQ(kPathSeparator, '\\');
#else
  EXPECT_EQ(kPathSeparator, '/');
#endif
}

TEST(Paths, NoAppdataMeansNoPlaceOnWindowsAndTheHomeFoldersElsewhere) {
  EnvOverride env;
  env.set("APPDATA", nullptr);
  env.set("XDG_CONFIG_HOME", "xdg");
  env.set("HOME", "home");
#ifdef _WIN32
  EXPECT_EQ(user_config_dir("VornMiner"), "");
#else
  EXPECT_EQ(user_config_dir("VornMiner"), "xdg/VornMiner");
  env.set("XDG_CONFIG_HOME", "");
  EXPECT_EQ(user_config_dir("VornMiner"), "home/.config/VornMiner");
  env.set("HOME", nullptr);
  EXPECT_EQ(user_config_dir("VornMiner"), "");
#endif
}

TEST(Paths, EmptyEnvironmentValuesCountAsUnset) {
  EnvOverride env;
  env.set("VORN_PLATFORM_TEST_VALUE", "");
  EXPECT_EQ(env_value("VORN_PLATFORM_TEST_VALUE"), nullptr);
  env.set("VORN_PLATFORM_TEST_VALUE", "x");
  ASSERT_NE(env_value("VORN_PLATFORM_TEST_VALUE"), nullptr);
  EXPECT_STREQ(env_value("VORN_PLATFORM_TEST_VALUE"), "x");
}

TEST(Paths, MakePrivateDirsCreatesEveryMissingLevel) {
  TempDir dir;
  const std::string nested = dir.path().string() + kPathSeparator + "a" + kPathSeparator + "b";
  ASSERT_TRUE(make_private_dirs(nested.c_str()));
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_TRUE(make_private_dirs(nested.c_str())) << "an existing directory is fine";
  const std::string file = dir.path().string() + kPathSeparator + "plain";
  std::ofstream(file) << "x";
  EXPECT_FALSE(make_private_dirs(file.c_str())) << "a file is no directory";
}

TEST(Paths, ReplaceFileWritesTheSystemsLineEndsAndLeavesNoTemporary) {
  TempDir dir;
  const fs::path target = dir.path() / "config.txt";
  std::ofstream(target, std::ios::binary) << "old=1\n";
  const std::string text = "mode=pool\nhost=127.0.0.1\n";
  ASSERT_TRUE(replace_file_private(target.string().c_str(), text.data(), text.size()));
#ifdef _WIN32
  EXPECT_EQ(read_bytes(target), "mode=pool\r\nhost=127.0.0.1\r\n");
#else
  EXPECT_EQ(read_bytes(target), text);
#endif
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"config.txt"});
}

TEST(Paths, ReplaceFileInAMissingDirectoryFailsAndLeavesNothing) {
  TempDir dir;
  const fs::path target = dir.path() / "missing" / "config.txt";
  EXPECT_FALSE(replace_file_private(target.string().c_str(), "a\n", 2));
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

}  // namespace
}  // namespace platform
