// Control-console lines: which flag each one sets and what it answers.
#include "frontend/console.h"

#include <gtest/gtest.h>

#include <string>

#include "mining/workers.h"
#include "stratum/network.h"
#include "stratum/session.h"

namespace frontend {
namespace {

struct Flags {
  int paused, stop, restart, want;
};

Flags flags() {
  return {mining::g_paused.load(), stratum::g_stop.load(), stratum::g_restart_req.load(),
          stratum::g_want_threads.load()};
}

void reset() {
  mining::g_paused.store(0);
  stratum::g_stop.store(0);
  stratum::g_restart_req.store(0);
  stratum::g_want_threads.store(0);
}

struct Case {
  const char* line;
  Flags want;
  const char* said;
};

const Case kCases[] = {
    {"PAUSE", {1, 0, 0, 0}, "[ctrl] paused (hashing stopped, connection kept alive)\n"},
    {"pause", {1, 0, 0, 0}, "[ctrl] paused (hashing stopped, connection kept alive)\n"},
    {"Pause", {1, 0, 0, 0}, "[ctrl] paused (hashing stopped, connection kept alive)\n"},
    {"RESUME", {0, 0, 0, 0}, "[ctrl] resumed\n"},
    {"stop", {0, 1, 0, 0}, "[ctrl] stop requested\n"},
    {"ReStArT", {0, 0, 1, 0}, "[ctrl] restarting connection\n"},
    {"THREADS 8", {0, 0, 0, 8}, "[ctrl] thread count change requested -> 8\n"},
    {"threads 8", {0, 0, 0, 8}, "[ctrl] thread count change requested -> 8\n"},
    {"THREADS  8", {0, 0, 0, 8}, "[ctrl] thread count change requested -> 8\n"},
    {"THREADS 8x", {0, 0, 0, 8}, "[ctrl] thread count change requested -> 8\n"},
    {"THREADS 256", {0, 0, 0, 256}, "[ctrl] thread count change requested -> 256\n"},
    {"THREADS 0", {0, 0, 0, 0}, ""},
    {"THREADS 257", {0, 0, 0, 0}, ""},
    {"THREADS -1", {0, 0, 0, 0}, ""},
    {"THREADS abc", {0, 0, 0, 0}, ""},
    {"THREADS", {0, 0, 0, 0}, "[ctrl] unrecognized command: THREADS\n"},
    {"THREADS8", {0, 0, 0, 0}, "[ctrl] unrecognized command: THREADS8\n"},
    {" PAUSE", {0, 0, 0, 0}, "[ctrl] unrecognized command:  PAUSE\n"},
    {"PAUSE ", {0, 0, 0, 0}, "[ctrl] unrecognized command: PAUSE \n"},
    {"", {0, 0, 0, 0}, ""},
};

TEST(ControlConsole, EachLineSetsItsFlagAndAnswers) {
  for (const Case& c : kCases) {
    reset();
    testing::internal::CaptureStderr();
    handle_control_line(c.line);
    const std::string said = testing::internal::GetCapturedStderr();
    const Flags got = flags();
    EXPECT_EQ(said, c.said) << "line '" << c.line << "'";
    EXPECT_EQ(got.paused, c.want.paused) << "line '" << c.line << "'";
    EXPECT_EQ(got.stop, c.want.stop) << "line '" << c.line << "'";
    EXPECT_EQ(got.restart, c.want.restart) << "line '" << c.line << "'";
    EXPECT_EQ(got.want, c.want.want) << "line '" << c.line << "'";
  }
  reset();
}

TEST(ControlConsole, PauseTwiceIsAcknowledgedTwiceAndStaysPaused) {
  reset();
  testing::internal::CaptureStderr();
  handle_control_line("PAUSE");
  handle_control_line("PAUSE");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[ctrl] paused (hashing stopped, connection kept alive)\n"
            "[ctrl] paused (hashing stopped, connection kept alive)\n");
  EXPECT_EQ(mining::g_paused.load(), 1);
  reset();
}

}  // namespace
}  // namespace frontend
