// Per-user files on Windows. The profile's folders are private to their user
// already, so new directories and files take the default security of where
// they are made. A file is written in text mode, as Windows text files are:
// each line feed goes out as a carriage return and a line feed. Paths and
// the environment are UTF-8 here and UTF-16 at every system call: the ANSI
// (...A) functions lose each character outside the user's code page.
#include "platform/paths.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <string>

#include "platform/wide_text_win32.h"

namespace platform {

namespace {

bool is_directory(const char* path) {
  const DWORD attributes = GetFileAttributesW(widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }


}  // namespace

bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const unsigned chunk = size > 1u << 30 ? 1u << 30 : static_cast<unsigned>(size);
    const int n = _write(fd, data, chunk);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

const char* env_value(const char* name) {
  // The texts handed out, one per name (main thread only).
  static std::map<std::string, std::string> values;
  const std::wstring wide_name = widen(name);
  const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (size <= 1) return nullptr;  // unset (0) or empty (1: the terminator)
  std::wstring value(size, L'\0');
  const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
  if (n == 0 || n >= size) return nullptr;
  value.resize(n);
  std::string& text = values[name];
  text = narrow(value.c_str());
  return text.empty() ? nullptr : text.c_str();
}

std::FILE* open_file(const char* path, const char* mode) {
  return _wfopen(widen(path).c_str(), widen(mode).c_str());
}

bool make_private_dirs(const char* path) {
  const std::string whole(path);
  // Each prefix ending before a separator is a parent, the whole path last.
  // Prefixes that are no directory to make ("C:", a share's "\\server") just
  // fail; whether the whole path is a directory afterwards is what counts.
  for (size_t i = 1; i <= whole.size(); ++i) {
    if (i < whole.size() && !is_separator(whole[i])) continue;
    const std::string prefix = whole.substr(0, i);
    if (!is_directory(prefix.c_str())) CreateDirectoryW(widen(prefix.c_str()).c_str(), nullptr);
  }
  return is_directory(path);
}

std::string user_config_dir(const char* name) {
  const char* base = env_value("APPDATA");
  return base ? std::string(base) + kPathSeparator + name : std::string();
}

bool replace_file_private(const char* path, const char* data, size_t size) {
  // A name of our own beside the target: the same directory, so the move
  // below is a rename within one volume.
  const std::string temp = std::string(path) + "." + std::to_string(GetCurrentProcessId()) + ".tmp";
  const int fd = _wopen(widen(temp.c_str()).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEXT | _O_NOINHERIT,
                       _S_IREAD | _S_IWRITE);
  if (fd < 0) return false;
  bool ok = write_all(fd, data, size) && _commit(fd) == 0;
  if (_close(fd) != 0) ok = false;
  // Replaces the old file in one step; the write-through flag returns only
  // once the move is on disk.
  if (ok && !MoveFileExW(widen(temp.c_str()).c_str(), widen(path).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    ok = false;
  if (!ok) {
    DeleteFileW(widen(temp.c_str()).c_str());
    return false;
  }
  return true;
}

}  // namespace platform
