// Where per-user files live and how they are written: environment lookup,
// private directory creation, and replacing a small file in one step.
// Called from the main thread only (the wizard), before any other thread runs.
#pragma once

#include <cstddef>

namespace platform {

// The value of environment variable `name`, or nullptr when it is unset or
// empty (an empty value names no place and no worker).
const char* env_value(const char* name);

// Creates `path` and any missing parent directories with mode 0700, so a
// fresh ~/.config is private too. Directories that already exist are left
// as they are. False when `path` is not a directory afterwards.
bool make_private_dirs(const char* path);

// Replaces the file at `path` with `size` bytes of `data`, readable and
// writable by the owner only (0600). The bytes go to a temporary file in the
// same directory, are flushed to disk, and only then renamed over `path`, so
// the old file stays whole until the new one is complete: a crash or a failed
// write never leaves a half-written file. False on any failure, with the
// temporary file removed and the old file untouched.
bool replace_file_private(const char* path, const char* data, size_t size);

}  // namespace platform
