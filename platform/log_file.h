// A copy of standard error in a log file, for services and for Windows,
// where nobody reads standard error: from start_stderr_copy on, every byte
// written to standard error still goes there, and every whole line also
// goes to the file, appended, prefixed with its ISO 8601 UTC time and
// written with one call, so lines of two writers never mix. A thread of its
// own does the copying; a failing write is said once on standard error and
// nothing else stops.
//
// POSIX: SIGUSR1 reopens the file by its name, which lets logrotate move
// it away. Windows: the file is opened so that other programs may read,
// write, rename and delete it while the miner runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Opens (creates) `path` for appending and starts copying. False with the
// system's reason in *error when the file cannot be opened or the copy not
// set up; standard error is then left as it was. Call once, before the
// threads that write to standard error start.
bool start_stderr_copy(const char* path, std::string* error);

// Waits, at most about a second, until every line written to standard error
// so far is in the file (a last line without its line feed included); then
// standard error is the original one again. For the end of the process;
// nothing when no copy runs.
void finish_stderr_copy();

// "2027-01-02T03:04:05.678Z": a time in milliseconds since the epoch, UTC.
std::string iso8601_utc(int64_t unix_ms);

// The whole lines of a byte stream, each with its time stamp in front:
// feed() takes bytes as they come and hands every line completed to
// `emit` ("<stamp> <line>\n"); a line longer than kMaxLine is handed on in
// pieces of that length. take_rest() is the unfinished line, stamped and
// ended, or empty. The same for every system.
class LineStamper {
 public:
  static constexpr size_t kMaxLine = 16384;

  template <typename Emit>
  void feed(std::string_view bytes, int64_t unix_ms, Emit&& emit) {
    for (char c : bytes) {
      if (c == '\r') continue;  // a CR LF ending is one line ending
      if (c != '\n') {
        if (line_.empty()) started_ms_ = unix_ms;
        line_ += c;
        if (line_.size() < kMaxLine) continue;
      }
      emit(stamped());
    }
  }
  std::string take_rest() { return line_.empty() ? std::string() : stamped(); }

 private:
  std::string stamped();
  std::string line_;
  int64_t started_ms_ = 0;  // when the line's first byte came
};

}  // namespace platform
