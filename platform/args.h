// The program's arguments as UTF-8 text on every system. On Windows the
// arguments the C runtime hands to main are in the ANSI code page, which
// loses every character outside it (a user name such as "Жанна" in a path
// becomes "?????"), so they are taken from the UTF-16 command line instead.
// Made once by main, before anything else runs.
#pragma once

#include <string>
#include <vector>

namespace platform {

class Arguments {
 public:
  // argc and argv as main received them; on Windows only the count is a
  // fallback, for a command line the system cannot split.
  Arguments(int argc, char** argv);

  int argc() const { return static_cast<int>(pointers_.size()) - 1; }
  // NUL-terminated UTF-8 texts, argv()[argc()] null; owned by this object.
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> text_;
  std::vector<char*> pointers_;
};

}  // namespace platform
