// Where per-user files live and how they are written: environment lookup,
// private directory creation, and replacing a small file in one step.
// Called from the main thread only (the wizard), before any other thread runs.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

// The value of environment variable `name` as UTF-8 text (on Windows read
// in UTF-16, so names outside the ANSI code page survive), or nullptr when
// it is unset or empty (an empty value names no place and no worker). The
// text stays valid until the next call for the same name.
const char* env_value(const char* name);

// Writes all `size` bytes to file descriptor `fd`, going on after short
// (and, on POSIX, interrupted) writes; false at the first failure.
bool write_all(int fd, const char* data, size_t size);

// std::fopen for a UTF-8 path: on Windows through the wide function, so a
// directory such as "app_Łódź" is the one opened.
std::FILE* open_file(const char* path, const char* mode);

// The separator between a directory and a name in this system's paths.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The per-user directory that holds the configuration of application `name`.
// On Windows %APPDATA%\name, and no place at all without APPDATA. Elsewhere
// $APPDATA/name, else $XDG_CONFIG_HOME/name, else $HOME/.config/name. Empty
// when there is no such place.
std::string user_config_dir(const char* name);

// Creates `path` and any missing parent directories, private to the user:
// mode 0700 on POSIX systems, so a fresh ~/.config is private too; on
// Windows the default security of the user's profile folders. Directories
// that already exist are left as they are. False when `path` is not a
// directory afterwards.
bool make_private_dirs(const char* path);

// Replaces the file at `path` with the text of `size` bytes at `data`,
// readable and writable by the owner only (0600 on POSIX systems). The text
// is written as the system's text files are: on Windows each line feed goes
// out as a carriage return and a line feed. The bytes go to a temporary file
// in the same directory, are flushed to disk, and only then moved over
// `path`, so the old file stays whole until the new one is complete: a crash
// or a failed write never leaves a half-written file. False on any failure, with the
// temporary file removed and the old file untouched.
bool replace_file_private(const char* path, const char* data, size_t size);

}  // namespace platform
