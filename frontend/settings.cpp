#include "frontend/settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "api/api.h"
#include "frontend/launch.h"
#include "frontend/numbers.h"
#include "frontend/proxy_url.h"
#include "frontend/safe_copy.h"
#include "frontend/server_address.h"
#include "mining/decimal.h"
#include "mining/sha256d.h"
#include "mining/workers.h"
#include "platform/cpu.h"
#include "solo/rpc_client.h"
#include "stratum/credentials.h"
#include "stratum/handshake.h"
#include "stratum/network.h"
#include "stratum/tls_pin.h"

namespace frontend {

namespace {

// "error: --url h:0: port 0 is not in 1-65535"; without a value, "error:
// miner.conf:1: host: no host".
void refuse(const ValueSource& where, std::string_view value, const std::string& why) {
  if (value.empty())
    std::fprintf(stderr, "error: %s: %s\n", where.name.c_str(), why.c_str());
  else
    std::fprintf(stderr, "error: %s %.*s: %s\n", where.name.c_str(), static_cast<int>(value.size()), value.data(),
                 why.c_str());
}

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// --url and -o set the primary server, --url2 the secondary, each replacing
// only its own server (a --config file's too); finish_servers counts them.
bool set_server(RunOptions& o, const ValueSource& where, const char* value) {
  const int slot = where.name == "--url2" ? 1 : 0;
  const ServerParse parse = parse_server(value);
  if (!parse.server) {
    // "--url expects host:port" also for --url2, as it always was.
    const std::string name = where.name == "--url2" ? "--url" : where.name;
    std::fprintf(stderr, "%s\n", server_error_text(parse, name, value).c_str());
    return true;
  }
  if (!check_port(where, value, parse.server->port.c_str())) return false;
  stratum::Endpoint& ep = stratum::N.ep[slot];
  ep = stratum::Endpoint{};
  safe_copy(ep.host, sizeof ep.host, parse.server->host.c_str());
  ep.port = decimal_int(parse.server->port.c_str());
  ep.rpc = parse.server->rpc ? 1 : 0;
  ep.pins = slot;
  o.scheme_tls[slot] = parse.server->tls;
  o.server_given[slot] = true;
  return true;
}

// --api's port, named with its range as --url's is: "error: --api
// 127.0.0.1:99999: port 99999 is not in 0-65535" (0 asks for any free port).
// A value without a colon or a port is left to the listen-address check.
bool api_port_ok(const ValueSource& where, const char* value) {
  const std::optional<HostPort> parts = split_host_port(value);
  if (!parts || parts->port.empty()) return true;
  if (all_digits(parts->port) && parts->port.size() <= 5 && decimal_int(std::string(parts->port).c_str()) <= 65535)
    return true;
  refuse(where, value, "port " + std::string(parts->port) + " is not in 0-65535");
  return false;
}

// A time limit in whole seconds, brought into 1 second to 1 day.
int read_seconds(const char* value) {
  const int s = decimal_int(value);
  return s < 1 ? 1 : (s > 86400 ? 86400 : s);
}

// --tls-pin / --tls-pin2: the pins of one server slot.
bool read_pins(const ValueSource& where, const char* value, int slot) {
  std::string why;
  if (stratum::parse_pins(value, &stratum::g_tls_pins[slot], &why)) return true;
  std::fprintf(stderr, "error: %s: %s\n", where.name.c_str(), why.c_str());
  return false;
}

bool no_effect(RunOptions&, const ValueSource&, const char*) { return true; }
bool apply_nothing(const SavedConfig&, RunOptions&, const ValueSource&) { return true; }

// --- the record's side of the keys that need more than their own text ---

// A server of the file into a run slot: the host field may be written the
// way pools print servers (a scheme, brackets, its own port).
bool apply_server(const char* field, int32_t port_key, int slot, RunOptions& o, const ValueSource& where) {
  std::string host;
  int port = port_key;
  bool tls = false;
  bool rpc = false;
  stratum::Endpoint& ep = stratum::N.ep[slot];
  ep.pins = slot;
  if (!read_host_field(field, &host, &port, &tls, &rpc)) {
    const std::string line = server_error_text(parse_server(field), where.name, field);
    if (where.strict) {
      std::fprintf(stderr, "error: %s\n", line.c_str());
      return false;
    }
    // The wizard's file: said, and kept as written; it will not connect.
    std::fprintf(stderr, "%s\n", line.c_str());
    safe_copy(ep.host, sizeof ep.host, field);
    ep.port = port_key;
    ep.rpc = 0;
    o.scheme_tls[slot] = false;
    return true;
  }
  if (where.strict) {
    if (host.empty()) {
      refuse(where, field, "no host");
      return false;
    }
    if (port_key <= 0) {
      const std::optional<HostPort> own = split_host_port(field);
      if (!own || port <= 0) {
        refuse(where, field, "no port (give it as host:port or in a port line)");
        return false;
      }
      if (!check_port(where, field, std::string(own->port).c_str())) return false;
    }
  }
  safe_copy(ep.host, sizeof ep.host, host.c_str());
  ep.port = port;
  ep.rpc = rpc ? 1 : 0;
  o.scheme_tls[slot] = tls;
  return true;
}

bool apply_primary(const SavedConfig& cfg, RunOptions& o, const ValueSource& where) {
  if (!apply_server(cfg.host, cfg.port, 0, o, where)) return false;
  o.server_given[0] = true;
  return true;
}

// An empty host2 means no secondary server.
bool apply_secondary(const SavedConfig& cfg, RunOptions& o, const ValueSource& where) {
  if (cfg.host2[0] == '\0') {
    o.server_given[1] = false;
    return true;
  }
  if (!apply_server(cfg.host2, cfg.port2, 1, o, where)) return false;
  o.server_given[1] = true;
  return true;
}

// port and port2: 0 (or none) lets the host's own ":port" count.
bool apply_port_key(const ValueSource& where, int32_t port) {
  if (!where.strict || (port >= 0 && port <= 65535)) return true;
  std::fprintf(stderr, "error: %s %d is not in 1-65535\n", where.name.c_str(), port);
  return false;
}

// A file with a wallet but no worker name mines as the wizard's default
// worker, not as "wallet." with nothing after the dot.
bool apply_worker(const SavedConfig& cfg, RunOptions&, const ValueSource&) {
  const std::string worker = cfg.worker[0] != '\0' ? std::string(cfg.worker) : default_worker_name();
  std::snprintf(stratum::g_worker, sizeof stratum::g_worker, "%s.%s", cfg.wallet, worker.c_str());
  return true;
}

bool apply_threads(const SavedConfig& cfg, RunOptions& o, const ValueSource& where) {
  if (!where.strict) {
    o.threads = clamp_threads(cfg.threads);
    return true;
  }
  // The message quotes what the file wrote ("threads 'abc' is not a thread
  // count"), not the number the record holds.
  o.threads = read_thread_count(where, where.in_file ? where.text.c_str() : std::to_string(cfg.threads).c_str());
  return true;
}

bool apply_password(const SavedConfig& cfg, RunOptions&, const ValueSource&) {
  safe_copy(stratum::g_password, sizeof stratum::g_password, cfg.password[0] != '\0' ? cfg.password : "x");
  return true;
}

#define TEXT_FIELD(member) [](SavedConfig& c) { return RecordField{c.member, sizeof c.member, nullptr}; }
#define NUMBER_FIELD(member) [](SavedConfig& c) { return RecordField{nullptr, 0, &c.member}; }

constexpr Setting kSettings[] = {
    // The twelve keys of the wizard, in the order the file holds them.
    {"--mode", nullptr, true, "mode", nullptr, true, nullptr, nullptr, no_effect, TEXT_FIELD(mode), apply_nothing},
    {"--url", "-o", true, "host", "VORNMINER_URL", true, nullptr, nullptr, set_server, TEXT_FIELD(host),
     apply_primary},
    {nullptr, nullptr, true, "port", nullptr, true, nullptr, nullptr, nullptr, NUMBER_FIELD(port),
     [](const SavedConfig& c, RunOptions&, const ValueSource& w) { return apply_port_key(w, c.port); }},
    {"--url2", nullptr, true, "host2", "VORNMINER_URL2", true, nullptr, nullptr, set_server, TEXT_FIELD(host2),
     apply_secondary},
    {nullptr, nullptr, true, "port2", nullptr, true, nullptr, nullptr, nullptr, NUMBER_FIELD(port2),
     [](const SavedConfig& c, RunOptions&, const ValueSource& w) { return apply_port_key(w, c.port2); }},
    {nullptr, nullptr, true, "wallet", nullptr, true, nullptr, nullptr, nullptr, TEXT_FIELD(wallet), apply_worker},
    {"--worker", "-u", true, "worker", "VORNMINER_WORKER", true, nullptr, nullptr,
     [](RunOptions&, const ValueSource&, const char* v) {
       safe_copy(stratum::g_worker, sizeof stratum::g_worker, v);
       return true;
     },
     TEXT_FIELD(worker), apply_worker, "--user"},
    {"--threads", "-t", true, "threads", "VORNMINER_THREADS", true, nullptr, nullptr,
     [](RunOptions& o, const ValueSource& w, const char* v) {
       o.threads = read_thread_count(w, v);
       return true;
     },
     NUMBER_FIELD(threads), apply_threads},
    {nullptr, nullptr, true, "cpu_profile", nullptr, true, nullptr, nullptr, nullptr, TEXT_FIELD(cpu_profile),
     apply_nothing},
    {"--password", "-p", true, "password", "VORNMINER_PASSWORD", true, nullptr, nullptr,
     [](RunOptions&, const ValueSource&, const char* v) {
       safe_copy(stratum::g_password, sizeof stratum::g_password, v);
       return true;
     },
     TEXT_FIELD(password), apply_password, "--pass"},
    {"--tls", nullptr, false, "tls", nullptr, true, nullptr, nullptr,
     [](RunOptions& o, const ValueSource&, const char*) {
       o.tls = true;
       return true;
     },
     NUMBER_FIELD(tls),
     [](const SavedConfig& c, RunOptions& o, const ValueSource&) {
       o.tls = c.tls != 0;
       return true;
     }},
    {"--tls2", nullptr, false, "tls2", nullptr, true, nullptr, nullptr,
     [](RunOptions& o, const ValueSource&, const char*) {
       o.tls2 = true;
       return true;
     },
     NUMBER_FIELD(tls2),
     [](const SavedConfig& c, RunOptions& o, const ValueSource&) {
       o.tls2 = c.tls2 != 0;
       return true;
     }},

    // Later keys: written only when set, and the command line wins over them.
    {"--api", nullptr, true, "api", "VORNMINER_API", false, "<ip:port>",
     "serve /metrics, /summary, /health (port 0: any)",
     [](RunOptions&, const ValueSource& w, const char* v) {
       std::string host;
       int port = 0;
       if (w.strict && !api_port_ok(w, v)) return false;
       if (w.strict && !api::parse_listen_address(v, &host, &port)) {
         std::fprintf(stderr, "error: %s expects HOST:PORT with an IP address as HOST, not '%s'\n",
                      w.in_file ? w.name.c_str() : "--api", v);
         return false;
       }
       api::g_listen = v;
       return true;
     },
     nullptr, nullptr},
    {"--api-token", nullptr, true, "api_token", "VORNMINER_API_TOKEN", false, "<token>",
     "the bearer token the API asks for",
     [](RunOptions&, const ValueSource&, const char* v) {
       api::g_token = v;
       return true;
     },
     nullptr, nullptr},
    {"--suggest-difficulty", nullptr, true, "suggest_difficulty", "VORNMINER_SUGGEST_DIFFICULTY", false, "<d>",
     "ask the pool for this share difficulty",
     [](RunOptions&, const ValueSource&, const char* v) {
       const double d = mining::read_decimal(v);
       stratum::g_extensions.suggest_difficulty = std::isfinite(d) && d > 0 ? d : 0.0;
       return true;
     },
     nullptr, nullptr},
    {"--version-rolling", nullptr, false, "version_rolling", nullptr, false, "",
     "ask the pool for version rolling",
     [](RunOptions&, const ValueSource&, const char*) {
       stratum::g_extensions.version_rolling = true;
       return true;
     },
     nullptr, nullptr},
    {"--extranonce-subscribe", nullptr, false, "extranonce_subscribe", nullptr, false, "",
     "take extranonce changes from the pool",
     [](RunOptions&, const ValueSource&, const char*) {
       stratum::g_extensions.extranonce_subscribe = true;
       return true;
     },
     nullptr, nullptr},
    // Solo mining against a node (a server written http:// or https://).
    {"--rpc-user", nullptr, true, "rpc_user", nullptr, false, "<name>", "the node's RPC user (rpcuser)",
     [](RunOptions&, const ValueSource&, const char* v) {
       solo::g_node_settings.user = v;
       return true;
     },
     nullptr, nullptr},
    {"--rpc-password", nullptr, true, "rpc_password", nullptr, false, "<text>", "the node's RPC password",
     [](RunOptions&, const ValueSource&, const char* v) {
       solo::g_node_settings.password = v;
       return true;
     },
     nullptr, nullptr},
    {"--rpc-cookie", nullptr, true, "rpc_cookie", nullptr, false, "<file>",
     "the node's cookie file, read on each connect",
     [](RunOptions&, const ValueSource&, const char* v) {
       solo::g_node_settings.cookie_file = v;
       return true;
     },
     nullptr, nullptr},
    {"--coinbase-text", nullptr, true, "coinbase_text", nullptr, false, "<text>",
     "text for a solo block's coinbase",
     [](RunOptions&, const ValueSource&, const char* v) {
       solo::g_node_settings.coinbase_text = v;
       return true;
     },
     nullptr, nullptr},

    {"--proxy", nullptr, true, "proxy", "VORNMINER_PROXY", false, "<url>",
     "every connection through SOCKS5: socks5://[USER:PASS@]HOST:PORT",
     [](RunOptions&, const ValueSource& w, const char* v) {
       // Never mined without it: a proxy that cannot be read is refused,
       // and the value (which may hold a password) is not repeated.
       std::string why;
       if (parse_proxy_url(v, &stratum::g_proxy, &why)) return true;
       stratum::g_proxy = stratum::ProxySettings{};
       stratum::g_proxy.unusable = why;
       std::fprintf(stderr, "error: %s: %s\n", w.name.c_str(), why.c_str());
       return false;
     },
     nullptr, nullptr},
    {"--tls-pin", nullptr, true, "tls_pin", "VORNMINER_TLS_PIN", false, "<pins>",
     "the primary's TLS key pins: sha256//BASE64[;...]",
     [](RunOptions&, const ValueSource& w, const char* v) { return read_pins(w, v, 0); }, nullptr, nullptr},
    {"--tls-pin2", nullptr, true, "tls_pin2", "VORNMINER_TLS_PIN2", false, "<pins>", "the same for the secondary",
     [](RunOptions&, const ValueSource& w, const char* v) { return read_pins(w, v, 1); }, nullptr, nullptr},
    {"--api-miner", nullptr, true, "api_miner", "VORNMINER_API_MINER", false, "<ip[:port]>",
     "the cgminer-family API, read-only (port 4028)",
     [](RunOptions&, const ValueSource& w, const char* v) {
       std::string host;
       int port = 0;
       if (w.strict && !api::parse_miner_listen_address(v, &host, &port)) {
         std::fprintf(stderr, "error: %s expects HOST:PORT (or HOST) with an IP address as HOST, not '%s'\n",
                      w.in_file ? w.name.c_str() : "--api-miner", v);
         return false;
       }
       api::g_miner_listen = v;
       return true;
     },
     nullptr, nullptr},
    {"--log-file", nullptr, true, "log_file", "VORNMINER_LOG_FILE", false, "<file>",
     "append stderr lines, time-stamped, to this file",
     [](RunOptions&, const ValueSource&, const char* v) {
       g_log_file = v;
       return true;
     },
     nullptr, nullptr},

    // Options without a key.
    {"--difficulty", nullptr, true, nullptr, nullptr, false, nullptr, nullptr,
     [](RunOptions& o, const ValueSource&, const char* v) {
       o.difficulty = mining::read_decimal(v);
       return true;
     },
     nullptr, nullptr},
    {"--benchmark", nullptr, false, nullptr, nullptr, false, nullptr, nullptr,
     [](RunOptions& o, const ValueSource&, const char*) {
       o.benchmark = true;
       return true;
     },
     nullptr, nullptr},
    {"--seconds", nullptr, true, nullptr, nullptr, false, nullptr, nullptr,
     [](RunOptions& o, const ValueSource&, const char* v) {
       o.seconds = mining::read_decimal(v);
       return true;
     },
     nullptr, nullptr},
    {"--engine", nullptr, true, nullptr, nullptr, false, "<name>",
     "a kernel by name (see --kernel-check), or evp",
     [](RunOptions& o, const ValueSource&, const char* v) {
       o.engine = v;
       return true;
     },
     nullptr, nullptr},
    {"--no-affinity", nullptr, false, nullptr, nullptr, false, nullptr, nullptr,
     [](RunOptions&, const ValueSource&, const char*) {
       mining::g_affinity = 0;
       return true;
     },
     nullptr, nullptr},
    {"--affinity", nullptr, false, nullptr, nullptr, false, "", "pin each worker thread to one CPU",
     [](RunOptions&, const ValueSource&, const char*) {
       mining::g_affinity = 1;
       return true;
     },
     nullptr, nullptr},
    {"--tls-ca", nullptr, true, nullptr, nullptr, false, nullptr, nullptr,
     [](RunOptions&, const ValueSource&, const char* v) {
       safe_copy(stratum::g_tls_ca_path, sizeof stratum::g_tls_ca_path, v);
       return true;
     },
     nullptr, nullptr},
    {"--handshake-timeout", nullptr, true, nullptr, nullptr, false, "<s>",
     "seconds to connect and handshake (30)",
     [](RunOptions&, const ValueSource&, const char* v) {
       stratum::g_timeouts.handshake_s = read_seconds(v);
       return true;
     },
     nullptr, nullptr},
    {"--pool-timeout", nullptr, true, nullptr, nullptr, false, "<s>",
     "seconds of pool silence before a reconnect (180)",
     [](RunOptions&, const ValueSource&, const char* v) {
       stratum::g_timeouts.silence_s = read_seconds(v);
       return true;
     },
     nullptr, nullptr},
    {"--primary-check", nullptr, true, nullptr, nullptr, false, "<s>",
     "seconds between looks for the primary (300)",
     [](RunOptions&, const ValueSource&, const char* v) {
       stratum::g_timeouts.primary_check_s = read_seconds(v);
       return true;
     },
     nullptr, nullptr},
    {"--config", nullptr, true, nullptr, "VORNMINER_CONFIG", false, "<file>",
     "key=value settings; later options override them",
     [](RunOptions& o, const ValueSource&, const char* v) { return apply_config_file(v, o); }, nullptr, nullptr,
     "-c"},
    // Read by the entry before the launch.
    {"--wizard", nullptr, false, nullptr, nullptr, false, nullptr, nullptr, no_effect, nullptr, nullptr},
};

#undef TEXT_FIELD
#undef NUMBER_FIELD

static_assert(std::size(kSettings) <= kMaxSettings);

SettingSet g_command_line;  // written by parse_run_options, main thread

}  // namespace

std::span<const Setting> settings() { return kSettings; }

size_t setting_index(const Setting& s) { return static_cast<size_t>(&s - kSettings); }

const Setting* setting_for_key(const char* key) {
  for (const Setting& s : kSettings)
    if (s.key && std::strcmp(s.key, key) == 0) return &s;
  return nullptr;
}

const Setting* setting_for_argument(const char* arg, const char** inline_value) {
  *inline_value = nullptr;
  for (const Setting& s : kSettings) {
    if (!s.option) continue;
    if (std::strcmp(arg, s.option) == 0 || (s.short_name && std::strcmp(arg, s.short_name) == 0) ||
        (s.alias && std::strcmp(arg, s.alias) == 0))
      return &s;
    if (!s.takes_value) continue;
    for (const char* name : {s.option, s.alias}) {
      if (!name || name[1] != '-') continue;  // "-c=FILE" is no form
      const size_t n = std::strlen(name);
      if (std::strncmp(arg, name, n) == 0 && arg[n] == '=') {
        *inline_value = arg + n + 1;
        return &s;
      }
    }
  }
  return nullptr;
}

namespace {

// The slot of a key kept as text: the how-manieth such key it is.
size_t more_slot(const Setting& s) {
  size_t slot = 0;
  for (const Setting& t : kSettings) {
    if (&t == &s) break;
    if (t.key && !t.field) ++slot;
  }
  return slot;
}

constexpr size_t count_more_keys() {
  size_t n = 0;
  for (const Setting& t : kSettings)
    if (t.key && !t.field) ++n;
  return n;
}
static_assert(count_more_keys() <= kMoreKeys, "SavedConfig::more needs a slot for every key kept as text");

}  // namespace

char* more_text(SavedConfig& cfg, const Setting& s) { return cfg.more[more_slot(s)]; }
const char* more_text(const SavedConfig& cfg, const Setting& s) { return cfg.more[more_slot(s)]; }

std::string key_line(const SavedConfig& cfg, const Setting& s) {
  SavedConfig& c = const_cast<SavedConfig&>(cfg);  // read only
  std::string value;
  if (s.field) {
    const RecordField f = s.field(c);
    value = f.text ? std::string(f.text) : std::to_string(*f.number);
  } else if (s.takes_value) {
    value = more_text(cfg, s);
    if (value.empty()) return "";
  } else {
    const int number = decimal_int(more_text(cfg, s));
    if (number == 0) return "";
    value = std::to_string(number);
  }
  return std::string(s.key) + "=" + value + "\n";
}

void store_key(SavedConfig& cfg, const Setting& s, const char* value) {
  if (!s.field) {
    char* text = more_text(cfg, s);
    std::memset(text, 0, kMoreWidth);
    safe_copy(text, kMoreWidth, value);
    return;
  }
  const RecordField f = s.field(cfg);
  if (f.text) {
    // A text value replaces the whole field, so nothing of an older, longer
    // value survives behind the terminator.
    std::memset(f.text, 0, f.size);
    safe_copy(f.text, f.size, value);
  } else {
    *f.number = decimal_int(value);
  }
}

bool apply_key(const SavedConfig& cfg, const Setting& s, RunOptions& o, const ValueSource& where) {
  if (s.apply) return s.apply(cfg, o, where);
  const char* text = more_text(cfg, s);
  if (s.takes_value) return text[0] == '\0' || s.from_option(o, where, text);
  return decimal_int(text) == 0 || s.from_option(o, where, nullptr);
}

const SettingSet& command_line_settings() { return g_command_line; }
void set_command_line_settings(const SettingSet& given) { g_command_line = given; }

bool check_port(const ValueSource& where, const char* text, const char* port) {
  if (!where.strict) return true;
  if (port[0] == '\0') {
    refuse(where, text, "the port is missing");
    return false;
  }
  const int value = decimal_int(port);
  if (all_digits(port) && std::strlen(port) <= 5 && value >= 1 && value <= 65535) return true;
  refuse(where, text, std::string("port ") + port + " is not in 1-65535");
  return false;
}

int read_thread_count(const ValueSource& where, const char* value) {
  const int asked = decimal_int(value);
  const int threads = clamp_threads(asked);
  char* end = nullptr;
  std::strtol(value, &end, 10);
  const bool whole_number = end != value && *end == '\0';
  if (where.strict) {
    if (whole_number && asked > 256)
      std::fprintf(stderr, "warning: %s %s is above the maximum 256; using 256\n", where.name.c_str(), value);
    else if (!whole_number || asked < 1)
      // A file's text is quoted, so that blanks or nothing at all show.
      std::fprintf(stderr, where.in_file ? "warning: %s '%s' is not a thread count; using %d\n"
                                         : "warning: %s %s is not a thread count; using %d\n",
                   where.name.c_str(), value, threads);
  }
  const int cpus = platform::logical_cpu_count();
  if (cpus < threads)
    std::fprintf(stderr,
                 "warning: %s %d exceeds %d detected logical CPU(s); oversubscription will "
                 "slow down, not speed up, hashing\n",
                 where.in_file ? where.name.c_str() : "--threads", threads, cpus);
  return threads;
}

std::string help_line(const std::string& left, const std::string& right) {
  constexpr size_t kColumn = 30;
  std::string out = "  ";
  out.append(left);
  out.append(left.size() + 3 < kColumn ? kColumn - 2 - left.size() : 1, ' ');
  out.append(right).append("\n");
  return out;
}

std::string further_options_help() {
  std::string out = "\nFurther options:\n";
  auto line = [&out](const std::string& left, const std::string& right) { out.append(help_line(left, right)); };
  // "-o -u -t -p   short for --url --worker ...": the other names of the
  // options that have one, and the options they name.
  auto other_names = [&line](const char* Setting::*name, const std::string& says) {
    std::string names, options;
    for (const Setting& s : kSettings) {
      if (!(s.*name)) continue;
      if (!names.empty()) names.append(" ");
      if (!options.empty()) options.append(" ");
      names.append(s.*name);
      options.append(s.option);
    }
    line(names, says + options);
  };
  other_names(&Setting::short_name, "short for ");
  other_names(&Setting::alias, "the same as ");
  line("--name=value", "any option that takes a value, in one argument");
  for (const Setting& s : kSettings) {
    if (!s.help) continue;
    std::string left = s.option;
    if (s.value_name[0]) left.append(" ").append(s.value_name);
    line(left, s.help);
  }
  return out;
}

}  // namespace frontend
