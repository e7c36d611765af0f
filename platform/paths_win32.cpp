// Per-user files on Windows. The profile's folders are private to their user
// already, so new directories and files take the default security of where
// they are made. A file is written in text mode, as Windows text files are:
// each line feed goes out as a carriage return and a line feed.
#include "platform/paths.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace platform {

namespace {

bool is_directory(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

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

}  // namespace

const char* env_value(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] != '\0' ? value : nullptr;
}

bool make_private_dirs(const char* path) {
  const std::string whole(path);
  // Each prefix ending before a separator is a parent, the whole path last.
  // Prefixes that are no directory to make ("C:", a share's "\\server") just
  // fail; whether the whole path is a directory afterwards is what counts.
  for (size_t i = 1; i <= whole.size(); ++i) {
    if (i < whole.size() && !is_separator(whole[i])) continue;
    const std::string prefix = whole.substr(0, i);
    if (!is_directory(prefix.c_str())) CreateDirectoryA(prefix.c_str(), nullptr);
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
  const int fd = _open(temp.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEXT | _O_NOINHERIT,
                       _S_IREAD | _S_IWRITE);
  if (fd < 0) return false;
  bool ok = write_all(fd, data, size) && _commit(fd) == 0;
  if (_close(fd) != 0) ok = false;
  // Replaces the old file in one step; the write-through flag returns only
  // once the move is on disk.
  if (ok && !MoveFileExA(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) ok = false;
  if (!ok) {
    DeleteFileA(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace platform
