#include "platform/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool is_directory(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes the rename itself durable; best effort, the file is complete already.
void sync_directory(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

std::FILE* open_file(const char* path, const char* mode) { return std::fopen(path, mode); }

bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

const char* env_value(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] != '\0' ? value : nullptr;
}

std::string user_config_dir(const char* name) {
  if (const char* base = env_value("APPDATA")) return std::string(base) + kPathSeparator + name;
  if (const char* base = env_value("XDG_CONFIG_HOME")) return std::string(base) + kPathSeparator + name;
  if (const char* home = env_value("HOME")) return std::string(home) + "/.config/" + name;
  return {};
}

bool make_private_dirs(const char* path) {
  std::string partial(path);
  // Each prefix ending before a separator is a parent; the whole path last.
  for (size_t i = 1; i <= partial.size(); ++i) {
    if (i < partial.size() && partial[i] != '/') continue;
    const std::string prefix = partial.substr(0, i);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return is_directory(path);
}

bool replace_file_private(const char* path, const char* data, size_t size) {
  const std::string target(path);
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));

  std::string temp = target + ".XXXXXX";
  // mkostemp creates the file 0600 whatever the umask.
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;

  bool ok = fchmod(fd, 0600) == 0 && write_all(fd, data, size) && fsync(fd) == 0;
  if (close(fd) != 0) ok = false;
  if (ok && rename(temp.c_str(), path) != 0) ok = false;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  sync_directory(dir);
  return true;
}

}  // namespace platform
