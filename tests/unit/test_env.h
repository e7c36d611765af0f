// Test helpers shared by the unit test programs of every system: setting an
// environment variable for one test and a fresh temporary directory, without
// the POSIX-only setenv and mkdtemp.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace vorn_test {

// Sets NAME to VALUE, or removes it when VALUE is null. Windows' runtime
// removes a variable set to the empty text.
inline void set_env(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value ? value : "");
#else
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
#endif
}

// The variable's value now, or nothing when it is not set.
inline std::optional<std::string> get_env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

// Makes a new directory under the system's temporary folder whose name
// starts with `prefix`: the first free name from a clock-based seed. Empty
// when none could be made.
inline std::filesystem::path make_temp_dir(const std::string& prefix) {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return {};
  const auto seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (unsigned i = 0; i < 100; ++i) {
    const std::filesystem::path candidate = base / (prefix + std::to_string(seed + i));
    if (std::filesystem::create_directory(candidate, error)) return candidate;
  }
  return {};
}

}  // namespace vorn_test
