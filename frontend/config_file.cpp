#include "frontend/config_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/options.h"
#include "frontend/safe_copy.h"
#include "frontend/server_address.h"
#include "frontend/settings.h"
#include "platform/paths.h"
#include "stratum/network.h"

namespace frontend {

namespace {

constexpr const char* kCouldNotSave = "Could not save configuration (directory not writable?)\n";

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

std::string default_worker_name() {
  char name[128] = "rig1";
  if (const char* computer = platform::env_value("COMPUTERNAME")) safe_copy(name, sizeof name, computer);
  return name;
}

namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// text with the blanks at both ends dropped, in place.
char* trim_blanks(char* text) {
  while (is_blank(*text)) ++text;
  size_t len = std::strlen(text);
  while (len > 0 && is_blank(text[len - 1])) text[--len] = '\0';
  return text;
}

}  // namespace

bool read_config_file(const char* path, SavedConfig& cfg, KeyLines* lines) {
  std::memset(&cfg, 0, sizeof cfg);
  if (lines) *lines = KeyLines{};
  std::FILE* f = platform::open_file(path, "r");
  if (!f) return false;
  // A line longer than 511 characters arrives in pieces, each read as a line.
  char line[512];
  int number = 0;           // of the line the piece belongs to
  bool line_ended = true;  // the previous piece ended its line
  bool ok = true;
  while (std::fgets(line, sizeof line, f)) {
    if (line_ended) ++number;
    char* start = line;
    if (number == 1 && line_ended && std::strncmp(start, kUtf8Mark, 3) == 0) start += 3;
    size_t len = std::strlen(start);
    line_ended = len > 0 && start[len - 1] == '\n';
    while (len > 0 && (start[len - 1] == '\n' || start[len - 1] == '\r')) start[--len] = '\0';
    if (lines) {
      start = trim_blanks(start);
      if (start[0] == '#' || start[0] == ';') continue;
    }
    char* eq = std::strchr(start, '=');
    if (!eq) continue;
    *eq = '\0';
    // The wizard's file matches keys exactly: "host " is not the key host.
    const char* key = lines ? trim_blanks(start) : start;
    const char* value = lines ? trim_blanks(eq + 1) : eq + 1;
    const Setting* s = setting_for_key(key);
    if (!s) {
      if (!lines) continue;
      std::fprintf(stderr, "error: %s:%d: unknown key '%s'\n", path, number, key);
      ok = false;
      break;
    }
    store_key(cfg, *s, value);
    if (lines) {
      lines->line[setting_index(*s)] = number;
      lines->text[setting_index(*s)] = value;
    }
  }
  std::fclose(f);
  return ok;
}

void read_config(SavedConfig& cfg) {
  std::memset(&cfg, 0, sizeof cfg);
  char path[kConfigFileSize];
  if (!config_file_path(path)) return;
  read_config_file(path, cfg, nullptr);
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

  std::string all;
  for (const Setting& s : settings())
    if (s.key) all += key_line(cfg, s);
  if (all.empty() || !platform::replace_file_private(path, all.data(), all.size())) {
    std::fputs(kCouldNotSave, stdout);
    return 0;
  }
  std::printf("Saved to %s\n", path);
  return 1;
}

int apply_config(const SavedConfig& cfg) {
  // The wizard's answers replace what the command line said; the later keys
  // only fill in what it did not.
  RunOptions o;
  const SettingSet& given = command_line_settings();
  for (const Setting& s : settings()) {
    if (!s.key || (!s.wizard_key && given.test(setting_index(s)))) continue;
    apply_key(cfg, s, o, ValueSource{std::string("config.txt ") + s.key, false});
  }
  finish_servers(o);
  apply_tls_requests(o);
  return o.threads;
}

bool apply_config_file(const char* path, RunOptions& o) {
  SavedConfig cfg;
  KeyLines lines;
  if (std::FILE* f = platform::open_file(path, "r")) {
    std::fclose(f);
  } else {
    std::fprintf(stderr, "error: --config %s: cannot read the file\n", path);
    return false;
  }
  if (!read_config_file(path, cfg, &lines)) return false;
  // A key the file leaves out keeps what came before it on the line.
  for (const Setting& s : settings()) {
    const int line = s.key ? lines.line[setting_index(s)] : 0;
    if (line == 0) continue;
    const ValueSource where{std::string(path) + ":" + std::to_string(line) + ": " + s.key, true, true,
                            lines.text[setting_index(s)]};
    if (!apply_key(cfg, s, o, where)) return false;
    o.given.set(setting_index(s));
  }
  return true;
}

}  // namespace frontend
