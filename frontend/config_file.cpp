#include "frontend/config_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/api.h"
#include "frontend/numbers.h"
#include "frontend/options.h"
#include "frontend/safe_copy.h"
#include "frontend/server_address.h"
#include "platform/paths.h"
#include "stratum/credentials.h"
#include "stratum/handshake.h"
#include "stratum/network.h"

namespace frontend {

namespace {

constexpr const char* kCouldNotSave = "Could not save configuration (directory not writable?)\n";

// A text value replaces the whole field, so nothing of an older, longer
// value survives behind the terminator.
void store_text(char* field, size_t size, const char* value) {
  std::memset(field, 0, size);
  safe_copy(field, size, value);
}

// One recognised line of the file. Keys are matched exactly: "host " (with a
// blank) is a different, unknown key.
void store_value(SavedConfig& cfg, const char* key, const char* value) {
  struct TextKey {
    const char* name;
    char* field;
    size_t size;
  };
  struct NumberKey {
    const char* name;
    int32_t* field;
  };
  const TextKey texts[] = {
      {"mode", cfg.mode, sizeof cfg.mode},
      {"host", cfg.host, sizeof cfg.host},
      {"host2", cfg.host2, sizeof cfg.host2},
      {"wallet", cfg.wallet, sizeof cfg.wallet},
      {"worker", cfg.worker, sizeof cfg.worker},
      {"cpu_profile", cfg.cpu_profile, sizeof cfg.cpu_profile},
      {"password", cfg.password, sizeof cfg.password},
      {"api", cfg.api, sizeof cfg.api},
      {"api_token", cfg.api_token, sizeof cfg.api_token},
      {"suggest_difficulty", cfg.suggest_difficulty, sizeof cfg.suggest_difficulty},
  };
  const NumberKey numbers[] = {
      {"port", &cfg.port}, {"port2", &cfg.port2}, {"threads", &cfg.threads},
      {"tls", &cfg.tls},   {"tls2", &cfg.tls2},   {"version_rolling", &cfg.version_rolling},
      {"extranonce_subscribe", &cfg.extranonce_subscribe},
  };
  for (const TextKey& k : texts) {
    if (std::strcmp(key, k.name) == 0) {
      store_text(k.field, k.size, value);
      return;
    }
  }
  for (const NumberKey& k : numbers) {
    if (std::strcmp(key, k.name) == 0) {
      *k.field = decimal_int(value);
      return;
    }
  }
}

}  // namespace

int config_dir_path(char* buf) {
  const std::string dir = platform::user_config_dir("VornMiner");
  if (dir.empty()) return 0;
  const int n = std::snprintf(buf, kConfigDirSize, "%s", dir.c_str());
  // A cut path would name some other directory: no location rather than that.
  if (n < 0 || static_cast<size_t>(n) >= kConfigDirSize) {
    buf[0] = '\0';
    return 0;
  }
  return 1;
}

int config_file_path(char* buf) {
  char dir[kConfigDirSize];
  if (!config_dir_path(dir)) return 0;
  const int n = std::snprintf(buf, kConfigFileSize, "%s%cconfig.txt", dir, platform::kPathSeparator);
  if (n < 0 || static_cast<size_t>(n) >= kConfigFileSize) {
    buf[0] = '\0';
    return 0;
  }
  return 1;
}

void read_config(SavedConfig& cfg) {
  std::memset(&cfg, 0, sizeof cfg);
  char path[kConfigFileSize];
  if (!config_file_path(path)) return;
  std::FILE* f = std::fopen(path, "r");
  if (!f) return;
  // A line longer than 511 characters arrives in pieces, each read as a line.
  char line[512];
  while (std::fgets(line, sizeof line, f)) {
    size_t len = std::strlen(line);
    while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r')) line[--len] = '\0';
    char* eq = std::strchr(line, '=');
    if (!eq) continue;
    *eq = '\0';
    store_value(cfg, line, eq + 1);
  }
  std::fclose(f);
}

namespace {

// A server of the file as the run settings take it: the host field may be
// written the way pools print servers (a scheme, brackets, its own port).
bool resolved_server(const char* field, int32_t port_key, int32_t tls_key, stratum::Endpoint* ep) {
  std::string host;
  int port = port_key;
  bool tls = tls_key != 0;
  if (!read_host_field(field, &host, &port, &tls)) return false;
  safe_copy(ep->host, sizeof ep->host, host.c_str());
  ep->port = port;
  ep->tls = tls ? 1 : 0;
  return true;
}

// A server of the file into a run slot. A host field the miner cannot read
// is said on stderr and kept as written: it will not connect, and says so.
void apply_server(const char* field, int32_t port_key, int32_t tls_key, const char* key, stratum::Endpoint* ep) {
  if (resolved_server(field, port_key, tls_key, ep)) return;
  const std::string what = std::string("config.txt ") + key;
  std::fprintf(stderr, "%s\n", server_error_text(parse_server(field), what, field).c_str());
  safe_copy(ep->host, sizeof ep->host, field);
  ep->port = port_key;
  ep->tls = tls_key ? 1 : 0;
}

}  // namespace

bool config_usable(const SavedConfig& cfg) {
  stratum::Endpoint ep{};
  return cfg.host[0] != '\0' && resolved_server(cfg.host, cfg.port, cfg.tls, &ep) && ep.host[0] != '\0' &&
         ep.port > 0;
}

bool config_offered(const SavedConfig& cfg) { return config_usable(cfg) && cfg.wallet[0] != '\0'; }

int save_config(const SavedConfig& cfg) {
  char path[kConfigFileSize];
  if (!config_file_path(path)) {
    std::fputs(kCouldNotSave, stdout);
    return 0;
  }
  char dir[kConfigDirSize];
  // Usually there already; if it cannot be made, the write below says so.
  if (config_dir_path(dir)) platform::make_private_dirs(dir);

  char text[2048];
  const int n = std::snprintf(
      text, sizeof text,
      "mode=%s\nhost=%s\nport=%d\nhost2=%s\nport2=%d\nwallet=%s\nworker=%s\nthreads=%d\n"
      "cpu_profile=%s\npassword=%s\ntls=%d\ntls2=%d\n",
      cfg.mode, cfg.host, cfg.port, cfg.host2, cfg.port2, cfg.wallet, cfg.worker, cfg.threads,
      cfg.cpu_profile, cfg.password, cfg.tls, cfg.tls2);
  // The later keys come last and only when set, so a file without them reads
  // exactly as before they existed.
  std::string all = n > 0 && static_cast<size_t>(n) < sizeof text ? std::string(text, static_cast<size_t>(n)) : "";
  auto optional_key = [&all](const char* key, const std::string& value) {
    if (!value.empty()) all += std::string(key) + "=" + value + "\n";
  };
  optional_key("api", cfg.api);
  optional_key("api_token", cfg.api_token);
  optional_key("suggest_difficulty", cfg.suggest_difficulty);
  optional_key("version_rolling", cfg.version_rolling ? std::to_string(cfg.version_rolling) : "");
  optional_key("extranonce_subscribe", cfg.extranonce_subscribe ? std::to_string(cfg.extranonce_subscribe) : "");
  if (all.empty() || !platform::replace_file_private(path, all.data(), all.size())) {
    std::fputs(kCouldNotSave, stdout);
    return 0;
  }
  std::printf("Saved to %s\n", path);
  return 1;
}

int apply_config(const SavedConfig& cfg) {
  stratum::NetworkRecord& n = stratum::N;
  apply_server(cfg.host, cfg.port, cfg.tls, "host", &n.ep[0]);
  n.ep_count = 1;
  if (cfg.host2[0] != '\0') {
    apply_server(cfg.host2, cfg.port2, cfg.tls2, "host2", &n.ep[1]);
    n.ep_count = 2;
  }
  std::snprintf(stratum::g_worker, sizeof stratum::g_worker, "%s.%s", cfg.wallet, cfg.worker);
  safe_copy(stratum::g_password, sizeof stratum::g_password,
            cfg.password[0] != '\0' ? cfg.password : "x");
  if (cfg.api[0] != '\0' && api::g_listen.empty()) api::g_listen = cfg.api;
  if (cfg.api_token[0] != '\0' && api::g_token.empty()) api::g_token = cfg.api_token;
  // The pool extensions the file asks for; the command line may add them too.
  const double suggest = std::atof(cfg.suggest_difficulty);
  if (std::isfinite(suggest) && suggest > 0 && stratum::g_extensions.suggest_difficulty <= 0)
    stratum::g_extensions.suggest_difficulty = suggest;
  if (cfg.version_rolling) stratum::g_extensions.version_rolling = true;
  if (cfg.extranonce_subscribe) stratum::g_extensions.extranonce_subscribe = true;
  return clamp_threads(cfg.threads);
}

}  // namespace frontend
