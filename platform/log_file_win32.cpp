// The standard-error copy on Windows: the C runtime's standard error (fd 2)
// becomes the writing end of a pipe; a thread reads the other end, passes
// every byte on to the original standard error and every whole line, CR LF
// ended, to the file. The file is opened for appending with every sharing
// mode, so editors, tail-like viewers and log collectors may read it, and
// rotate it away, while the miner runs.
#include "platform/log_file.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/threads.h"
#include "platform/wide_text_win32.h"

namespace platform {

namespace {

struct Copy {
  std::string path;
  HANDLE file = INVALID_HANDLE_VALUE;
  int original = -1;  // the original standard error
  int pipe_in = -1;   // the reading end
  bool said = false;  // a write error has been said
  std::mutex lock;    // guards done
  std::condition_variable finished;
  bool done = false;
};

Copy* g_copy = nullptr;

std::string last_error_text() {
  char text[256] = "";
  const DWORD code = GetLastError();
  if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                      sizeof text, nullptr))
    return "error " + std::to_string(code);
  std::string out = text;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.')) out.pop_back();
  return out;
}

void to_file(Copy& c, std::string line) {
  line.insert(line.size() - 1, 1, '\r');
  DWORD written = 0;
  if (WriteFile(c.file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) && written == line.size())
    return;
  if (c.said) return;
  const std::string text = "[warn] --log-file " + c.path + ": cannot write to it (" + last_error_text() +
                           "); mining goes on\n";
  write_all(c.original, text.data(), text.size());
  c.said = true;
}

void run(Copy* c) {
  LineStamper stamper;
  char buf[4096];
  for (;;) {
    const int n = _read(c->pipe_in, buf, sizeof buf);
    if (n <= 0) break;
    write_all(c->original, buf, static_cast<size_t>(n));
    stamper.feed(std::string_view(buf, static_cast<size_t>(n)), now_unix_ms(),
                 [c](const std::string& line) { to_file(*c, line); });
  }
  const std::string rest = stamper.take_rest();
  if (!rest.empty()) to_file(*c, rest);
  std::lock_guard<std::mutex> guard(c->lock);
  c->done = true;
  c->finished.notify_all();
}

}  // namespace

bool start_stderr_copy(const char* path, std::string* error) {
  if (g_copy) return true;
  auto c = std::make_unique<Copy>();
  c->path = path;
  // Every sharing mode: other programs read the file while the miner
  // writes it, and a log rotator may rename or delete it.
  c->file = CreateFileW(widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (c->file == INVALID_HANDLE_VALUE) {
    *error = last_error_text();
    return false;
  }
  int p[2];
  if (_pipe(p, 65536, _O_BINARY | _O_NOINHERIT) != 0) {
    *error = "cannot make a pipe";
    CloseHandle(c->file);
    return false;
  }
  c->original = _dup(2);
  if (c->original < 0 || _dup2(p[1], 2) != 0) {
    *error = "cannot redirect standard error";
    _close(p[0]);
    _close(p[1]);
    if (c->original >= 0) _close(c->original);
    CloseHandle(c->file);
    return false;
  }
  _close(p[1]);
  c->pipe_in = p[0];
  Copy* copy = c.get();
  // Never joined: it runs until the process ends.
  if (!start_detached([copy] { run(copy); })) {
    *error = "cannot start its thread";
    _dup2(c->original, 2);  // standard error as it was
    _close(c->original);
    _close(c->pipe_in);
    CloseHandle(c->file);
    return false;
  }
  g_copy = c.release();
  return true;
}

void finish_stderr_copy() {
  Copy* c = g_copy;
  if (!c) return;
  // The original back on fd 2 closes the pipe's writing end: the thread
  // reads what is left, then the end.
  _dup2(c->original, 2);
  std::unique_lock<std::mutex> guard(c->lock);
  c->finished.wait_for(guard, std::chrono::seconds(1), [c] { return c->done; });
}

}  // namespace platform
