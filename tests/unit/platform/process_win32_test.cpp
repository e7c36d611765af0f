// Console control events reach the stop handler: a copy of this test program,
// started in a process group of its own, installs the handler and is sent
// Ctrl-Break; its exit status says which signal number the handler got.
#include "platform/process.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

constexpr const char* kChildVariable = "VORN_STOP_EVENT_CHILD";  // the ready event's name
constexpr int kStatusBase = 40;

void exit_with_signal(int signal_number) { exit_now(kStatusBase + signal_number); }

// Only in the copy: installs the handler, says it is ready, waits.
TEST(ProcessChild, WaitsForAConsoleEvent) {
  const char* ready_name = std::getenv(kChildVariable);
  if (ready_name == nullptr) GTEST_SKIP() << "runs only in the copy the next test starts";
  install_stop_signals(exit_with_signal);
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, ready_name);
  ASSERT_NE(ready, nullptr);
  SetEvent(ready);
  Sleep(10000);
  exit_now(1);  // no event came
}

TEST(Process, CtrlBreakTakesTheInterruptStopPath) {
  char self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
  const std::string ready_name = "Local\\vorn-stop-event-" + std::to_string(GetCurrentProcessId());
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, ready_name.c_str());
  ASSERT_NE(ready, nullptr);

  std::string command = std::string("\"") + self + "\" --gtest_filter=ProcessChild.WaitsForAConsoleEvent";
  SetEnvironmentVariableA(kChildVariable, ready_name.c_str());
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE,
                                      CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &child);
  SetEnvironmentVariableA(kChildVariable, nullptr);
  ASSERT_TRUE(started);

  DWORD status = 0;
  if (WaitForSingleObject(ready, 20000) == WAIT_OBJECT_0) {
    if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, child.dwProcessId)) {
      TerminateProcess(child.hProcess, 1);
      WaitForSingleObject(child.hProcess, 5000);
      CloseHandle(child.hThread);
      CloseHandle(child.hProcess);
      CloseHandle(ready);
      GTEST_SKIP() << "no console to send the event through (error " << GetLastError() << ")";
    }
    EXPECT_EQ(WaitForSingleObject(child.hProcess, 15000), WAIT_OBJECT_0);
    GetExitCodeProcess(child.hProcess, &status);
  } else {
    ADD_FAILURE() << "the copy never got ready";
  }
  TerminateProcess(child.hProcess, 1);  // a no-op when it ended
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  CloseHandle(ready);
  EXPECT_EQ(status, static_cast<DWORD>(kStatusBase + SIGINT)) << "1: no event arrived in 10 s";
}

}  // namespace
}  // namespace platform
