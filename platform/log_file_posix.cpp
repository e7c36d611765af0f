// The standard-error copy on POSIX systems: standard error becomes the
// writing end of a pipe; a thread reads the other end, passes every byte on
// to the original standard error and every whole line to the file.
#include "platform/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/threads.h"

namespace platform {

namespace {

struct Copy {
  std::string path;
  int file = -1;
  int original = -1;  // the original standard error
  int pipe_in = -1;   // the reading end
  bool said = false;  // a write error has been said
  std::mutex lock;    // guards done
  std::condition_variable finished;
  bool done = false;
};

Copy* g_copy = nullptr;
std::atomic<int> g_reopen{0};

void on_usr1(int) { g_reopen.store(1); }

int open_log(const char* path) { return open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644); }

void say(Copy& c, const std::string& text) { write_all(c.original, text.data(), text.size()); }

// One stamped line into the file, reopened first when SIGUSR1 asked.
void to_file(Copy& c, const std::string& line) {
  if (g_reopen.exchange(0)) {
    const int again = open_log(c.path.c_str());
    if (again >= 0) {
      if (c.file >= 0) close(c.file);
      c.file = again;
      c.said = false;
    } else if (!c.said) {
      say(c, "[warn] --log-file " + c.path + ": cannot reopen it (" + std::strerror(errno) +
                 "); lines go to standard error only\n");
      c.said = true;
    }
  }
  if (c.file < 0) return;
  // One write: O_APPEND puts the whole line at the end at once.
  ssize_t n;
  do n = write(c.file, line.data(), line.size());
  while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(line.size())) return;
  if (!c.said) {
    const std::string why = n < 0 ? std::strerror(errno) : "a short write";
    say(c, "[warn] --log-file " + c.path + ": cannot write to it (" + why + "); mining goes on\n");
    c.said = true;
  }
}

void run(Copy* c) {
  LineStamper stamper;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(c->pipe_in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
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
  c->file = open_log(path);
  if (c->file < 0) {
    *error = std::strerror(errno);
    return false;
  }
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) {
    *error = std::strerror(errno);
    close(c->file);
    return false;
  }
  if ((c->original = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3)) < 0) {
    *error = std::strerror(errno);
    close(p[0]);
    close(p[1]);
    close(c->file);
    return false;
  }
  c->pipe_in = p[0];
  if (dup2(p[1], STDERR_FILENO) < 0) {
    *error = std::strerror(errno);
    close(p[0]);
    close(p[1]);
    close(c->original);
    close(c->file);
    return false;
  }
  close(p[1]);
  Copy* copy = c.get();
  // Never joined: it runs until the process ends.
  if (!start_detached([copy] { run(copy); })) {
    *error = "cannot start its thread";
    dup2(c->original, STDERR_FILENO);  // standard error as it was
    close(c->original);
    close(c->pipe_in);
    close(c->file);
    return false;
  }
  g_copy = c.release();
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_usr1;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;  // reads and waits elsewhere go on
  sigaction(SIGUSR1, &sa, nullptr);
  return true;
}

void finish_stderr_copy() {
  Copy* c = g_copy;
  if (!c) return;
  // The original back on standard error closes the pipe's writing end: the
  // thread reads what is left, then the end.
  dup2(c->original, STDERR_FILENO);
  std::unique_lock<std::mutex> guard(c->lock);
  c->finished.wait_for(guard, std::chrono::seconds(1), [c] { return c->done; });
}

}  // namespace platform
