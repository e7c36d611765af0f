// The saved configuration: the record the wizard fills, the key=value file
// that keeps it between runs (config.txt in a private VornMiner directory),
// and the step that turns it into the run settings. Main thread only.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <string>

#include "frontend/options.h"

namespace frontend {

inline constexpr size_t kMoreKeys = 16;
inline constexpr size_t kMoreWidth = 256;

// One configuration as the wizard collects it and the file stores it. Text
// fields are NUL-terminated; a longer value is cut to the width minus one.
struct SavedConfig {
  char mode[8];          // "pool" or "solo"; shown and saved, no effect on mining
  char host[128];        // primary server
  char host2[128];       // failover server, empty when there is none
  char wallet[128];      // address that receives the rewards
  char worker[128];      // worker name, sent as wallet.worker
  char cpu_profile[16];  // "eco", "balanced", ...; shown and saved only
  char password[128];    // pool password, kept in plain text (file is 0600)
  int32_t port;          // primary port
  int32_t port2;         // failover port, 0 when there is none
  int32_t threads;       // worker threads
  int32_t tls;           // nonzero: TLS to the primary
  int32_t tls2;          // nonzero: TLS to the failover server
  // The keys beyond the wizard's twelve (api, api_token, suggest_difficulty,
  // ...), as the file writes them, each in the slot its place in the
  // settings table gives it (frontend/settings.h); empty when not set.
  char more[kMoreKeys][kMoreWidth];
};

inline constexpr size_t kConfigDirSize = 400;
inline constexpr size_t kConfigFileSize = 420;

// The configuration directory, the per-user place of platform::user_config_dir
// (%APPDATA%\VornMiner on Windows; $APPDATA/VornMiner, else
// $XDG_CONFIG_HOME/VornMiner, else $HOME/.config/VornMiner elsewhere, unset or
// empty variables skipped). Writes it into buf (kConfigDirSize bytes) and
// returns 1; 0 when there is no such place or the path does not fit.
int config_dir_path(char* buf);

// The directory path plus the separator and "config.txt" into buf (kConfigFileSize bytes); 1,
// or 0 when there is no configuration location.
int config_file_path(char* buf);

// Zeroes cfg and fills it from the file. A missing location or an unreadable
// file leaves it empty. Unknown keys and lines without "=" are skipped; a
// repeated key overwrites the earlier value. A UTF-8 byte-order mark at the
// start of the file (Notepad writes one) is skipped.
void read_config(SavedConfig& cfg);

// What a --config file held, by index into settings(): the line number of
// each key (its last line for a repeated key) and its value as written.
struct KeyLines {
  std::array<int, 64> line{};
  std::array<std::string, 64> text;
};

// The same reader on any file. With lines given (a --config file, written by
// hand), blanks around keys and values are dropped, a line whose first
// non-blank character is '#' or ';' is a comment, an unknown key is refused
// ("error: FILE:LINE: unknown key 'KEY'" on stderr) and each key's line and
// text are noted. Without it (the wizard's own file) lines are taken as the
// wizard writes them. False when the file cannot be opened or a key was
// refused.
bool read_config_file(const char* path, SavedConfig& cfg, KeyLines* lines);

// The worker name the wizard offers and a file without a worker line mines
// as: the computer's name (COMPUTERNAME) when it is set, else "rig1"; at
// most 127 characters.
std::string default_worker_name();

// A server to connect to: host non-empty and port above 0.
bool config_usable(const SavedConfig& cfg);
// Worth offering for reuse: usable and with a wallet.
bool config_offered(const SavedConfig& cfg);

// Writes the twelve keys of the wizard, then each later key that is set, in
// the order of the settings table, replacing the file in one step, and
// reports on standard output ("Saved to ..." or why it could not). 1 when
// saved.
int save_config(const SavedConfig& cfg);

// Turns the record into the run settings (N.ep, N.ep_count, g_worker,
// g_password from the twelve keys; the later keys where the command line did
// not give the same setting) and returns the thread count, brought into
// 1..256.
int apply_config(const SavedConfig& cfg);

// --config FILE: reads the file with read_config_file and applies the keys it
// holds to the run settings at that point of the command line, checked like
// the options (messages name the file, the line and the key). False when it
// cannot be read or a value is refused.
bool apply_config_file(const char* path, RunOptions& o);

}  // namespace frontend
