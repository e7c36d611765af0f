// The saved configuration: the record the wizard fills, the key=value file
// that keeps it between runs (config.txt in a private VornMiner directory),
// and the step that turns it into the run settings. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace frontend {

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
  char api[160];         // monitoring API HOST:PORT, empty when off
  char api_token[256];   // the API's bearer token, empty when none
  char suggest_difficulty[32];  // mining.suggest_difficulty after the authorize, empty when none
  int32_t port;          // primary port
  int32_t port2;         // failover port, 0 when there is none
  int32_t threads;       // worker threads
  int32_t tls;           // nonzero: TLS to the primary
  int32_t tls2;          // nonzero: TLS to the failover server
  int32_t version_rolling;       // nonzero: ask the pool for version rolling
  int32_t extranonce_subscribe;  // nonzero: ask the pool for extranonce changes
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
// repeated key overwrites the earlier value.
void read_config(SavedConfig& cfg);

// A server to connect to: host non-empty and port above 0.
bool config_usable(const SavedConfig& cfg);
// Worth offering for reuse: usable and with a wallet.
bool config_offered(const SavedConfig& cfg);

// Writes all twelve keys, then api and api_token when they are set,
// replacing the file in one step, and reports on standard output ("Saved to
// ..." or why it could not). 1 when saved.
int save_config(const SavedConfig& cfg);

// Turns the record into the run settings (N.ep, N.ep_count, g_worker,
// g_password; api::g_listen and api::g_token when set in the record and not
// on the command line) and returns the thread count, brought into 1..256.
int apply_config(const SavedConfig& cfg);

}  // namespace frontend
