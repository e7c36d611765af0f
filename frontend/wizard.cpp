#include "frontend/wizard.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "address/bech32.h"
#include "frontend/config_file.h"
#include "frontend/numbers.h"
#include "frontend/options.h"
#include "frontend/safe_copy.h"
#include "frontend/server_address.h"
#include "platform/cpu.h"
#include "platform/paths.h"
#include "stratum/handshake.h"
#include "stratum/network.h"
#include "stratum/transport.h"
#include "vorn_version.h"

namespace frontend {

namespace {

constexpr const char* kRule = "======================================================";

// One line of dialogue, line break appended.
void say(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
}

void prompt(const char* format, const char* text) {
  std::printf(format, text);
  std::fflush(stdout);
}

// The free-form questions without a default: asked until the answer has a
// host, a last colon and a port in 1..65535 after it. Splitting at the last
// colon lets an IPv6 literal through (::1:3333 is host ::1); the forms pools
// print (stratum+tcp://host:port, stratum+ssl://..., [ipv6]:port) are taken
// too, *tls telling whether the scheme asks for TLS. False at end of input.
bool ask_server(const char* question, const char* retry, char* host, size_t host_size,
                int32_t* port, bool* tls) {
  for (;;) {
    prompt("%s: ", question);
    char line[200];
    if (!wiz_read_line(line, sizeof line)) return false;
    const ServerParse parse = parse_server(line);
    if (parse.server && !parse.server->host.empty() && !parse.server->port.empty()) {
      safe_copy(host, host_size, parse.server->host.c_str());
      *port = decimal_int(parse.server->port.c_str());
      *tls = parse.server->tls;
      if (*port >= 1 && *port <= 65535) return true;
    } else if (parse.error == ServerError::kBadScheme) {
      std::printf("  %s\n", server_error_text(parse, "Server", line).c_str());
    }
    say(retry);
  }
}

void step_mode(SavedConfig& cfg) {
  say("\nStep 1/8 - Mining mode");
  say("  1) Pool mining  - shared rewards, split per the pool's PPLNS accounting policy.");
  say("  2) Solo mining  - the block reward pays directly to your address when you find a");
  say("                    block, subject to network rules and coinbase maturity.");
  const int choice = wiz_menu("Select mode (1-2)", 2, 1);
  safe_copy(cfg.mode, sizeof cfg.mode, choice == 2 ? "solo" : "pool");
}

// The primary server, the built-in pool or one typed in, and whether to use
// TLS with it: Step 2's first questions, asked again when a failed test
// connection makes the user change the server. False at end of input.
bool ask_primary(SavedConfig& cfg) {
  std::printf("  1) Official VornCoin pool server (%s:3333) - verified publicly reachable.\n",
              kOfficialPoolHost);
  say("  2) Custom Stratum server (your own gateway, or an operator-provided one)");
  say("     Note: an official SOLO endpoint is not yet publicly reachable; use Custom for solo.");
  const int def = std::strcmp(cfg.mode, "pool") == 0 ? 1 : 2;
  bool scheme_tls = false;
  if (wiz_menu("Select server (1-2)", 2, def) == 1) {
    safe_copy(cfg.host, sizeof cfg.host, kOfficialPoolHost);
    cfg.port = 3333;
  } else if (!ask_server("  Server (host:port)", "  Please enter it as host:port, e.g. 203.0.113.10:3333",
                         cfg.host, sizeof cfg.host, &cfg.port, &scheme_tls)) {
    return false;
  }
  // A server written as stratum+ssl:// offers TLS as the default answer.
  cfg.tls = wiz_yn("  Use TLS encryption for this connection? (only if the server has a TLS-enabled port)",
                   scheme_tls ? 1 : 0);
  return true;
}

bool step_server(SavedConfig& cfg) {
  say("\nStep 2/8 - Mining server");
  if (!ask_primary(cfg)) return false;
  if (wiz_yn("  Add a secondary/failover server?", 0)) {
    bool scheme_tls = false;
    if (!ask_server("  Secondary server (host:port)", "  Please enter it as host:port.", cfg.host2,
                    sizeof cfg.host2, &cfg.port2, &scheme_tls))
      return false;
    cfg.tls2 = wiz_yn("  Use TLS encryption for the secondary server too?", cfg.tls || scheme_tls);
  }
  return true;
}

void step_password(SavedConfig& cfg) {
  say("\nStep 3/8 - Pool password");
  say("  Most pools ignore this (worker auth is by wallet address); leave blank for 'x'");
  say("  if the pool does not require one.");
  wiz_prompt("  Pool password (optional)", cfg.password, sizeof cfg.password, "x");
  if (cfg.password[0] == '\0') safe_copy(cfg.password, sizeof cfg.password, "x");
}

bool step_wallet(SavedConfig& cfg) {
  say("\nStep 4/8 - Wallet address");
  say("  Enter the public VornCoin address that should receive mining rewards.");
  say("  VornMiner never asks for a private key, seed phrase, or wallet password.");
  for (;;) {
    prompt("%s: ", "  Wallet address");
    if (!wiz_read_line(cfg.wallet, sizeof cfg.wallet)) return false;
    char why[address::kAddressErrorSize] = "";
    if (address::validate_vrc_address(cfg.wallet, 1, why) == 0) return true;
    std::printf("  Invalid address: %s\n", why);
  }
}

void step_worker(SavedConfig& cfg) {
  say("\nStep 5/8 - Worker name");
  char def[128] = "rig1";
  if (const char* name = platform::env_value("COMPUTERNAME")) safe_copy(def, sizeof def, name);
  wiz_prompt("  Worker name", cfg.worker, sizeof cfg.worker, def);
  if (cfg.worker[0] == '\0') safe_copy(cfg.worker, sizeof cfg.worker, def);
}

void step_profile(SavedConfig& cfg) {
  say("\nStep 6/8 - CPU mining profile");
  const int n = platform::logical_cpu_count();
  std::printf("  Detected %d logical processor(s).\n", n);
  std::printf("  1) Eco         (~25%% of logical processors)\n");
  std::printf("  2) Balanced    (~50%%)\n");
  std::printf("  3) Performance (~75%%)\n");
  std::printf("  4) Maximum     (100%% - may make the system unresponsive)\n");
  say("  5) Custom      (choose exact thread count)");
  const char* profile = "balanced";
  int threads = (n + 1) / 2;
  switch (wiz_menu("Select profile (1-5)", 5, 2)) {
    case 1:
      profile = "eco";
      threads = (n + 3) / 4;
      break;
    case 3:
      profile = "performance";
      threads = (n + 1) * 3 / 4;
      break;
    case 4:
      // Declining keeps the Balanced profile and its count.
      if (wiz_yn("  Maximum uses ALL logical processors and may make your system unresponsive. Continue?", 0)) {
        profile = "maximum";
        threads = n;
      }
      break;
    case 5:
      profile = "custom";
      threads = wiz_menu("  Threads", std::min(n, 256), std::max(n, 2) - 1);
      break;
    default:
      break;
  }
  safe_copy(cfg.cpu_profile, sizeof cfg.cpu_profile, profile);
  cfg.threads = clamp_threads(threads);
}

void step_schedules() {
  say("\nStep 7/8 - Idle-only mining and mining schedules");
  say("  Idle-only mining and mining schedules (idle-timeout, battery-aware pause,");
  say("  time-of-day windows) are not available yet. Use the GUI's manual Pause/Resume");
  say("  button, or stop/restart this engine externally, for scheduled pauses.");
}

// A plain connection whose handshake failed: whether the server speaks TLS,
// from what it sent back or, when it sent nothing, by asking it in TLS.
bool plain_server_speaks_tls(const stratum::Endpoint& ep, const stratum::Connection& conn) {
  if (ep.tls) return false;
  if (conn.peer_spoke_tls()) return true;
  return !conn.received_anything() && stratum::net_server_speaks_tls(ep);
}

// One test connection and handshake with the primary server, on a
// connection and an endpoint of its own: the run settings in N are filled only after the
// save question, and no session exists yet. A failure is said with the
// reason the session would give. True when the pool accepted the worker.
bool test_connection(const SavedConfig& cfg) {
  char user[300];
  std::snprintf(user, sizeof user, "%s.%s", cfg.wallet, cfg.worker);
  stratum::Endpoint ep{};
  safe_copy(ep.host, sizeof ep.host, cfg.host);
  ep.port = cfg.port;
  ep.tls = cfg.tls ? 1 : 0;
  const std::string label = stratum::endpoint_label(ep);

  std::printf("  Connecting to %s:%d%s ...\n", cfg.host, cfg.port, cfg.tls ? " (TLS)" : "");
  std::fflush(stdout);
  std::string why;
  const std::unique_ptr<stratum::Connection> conn = stratum::net_connect(ep, stratum::g_stop, &why);
  if (!conn) {
    std::printf("  FAILED: could not open a verified connection to %s:%d%s%s.\n", cfg.host, cfg.port,
                why.empty() ? "" : ": ", why.c_str());
    return false;
  }
  std::printf("  Connection OK%s. Subscribing and authorizing as '%s' ...\n", cfg.tls ? " and TLS-verified" : "",
              user);
  std::fflush(stdout);
  stratum::HandshakeSettings settings;
  settings.endpoint = label.c_str();
  settings.reply_timeout_ms = stratum::g_timeouts.handshake_s * 1000;
  // Notifications the pool sends during the handshake are of no use here.
  const bool accepted = stratum::do_subscribe_authorize(*conn, user, cfg.password, nullptr, nullptr, settings) != 0;
  if (accepted) {
    say("  SUCCESS: subscribed and authorized. The gateway accepted this worker.");
  } else if (plain_server_speaks_tls(ep, *conn)) {
    std::printf("  Connected, but Stratum subscribe/authorize FAILED: %s.\n",
                stratum::speaks_tls_reason(label).c_str());
  } else {
    say("  Connected, but Stratum subscribe/authorize FAILED (see stderr above).");
    say("  Note: a successful connection alone does not mean mining will work.");
  }
  return accepted;
}

// Step 8; after a failed test the user may change the primary server and
// test again, as often as needed. False at end of input where there is no
// default.
bool step_test_connection(SavedConfig& cfg) {
  say("\nStep 8/8 - Test connection");
  if (!wiz_yn("  Test the connection now?", 1)) return true;
  while (!test_connection(cfg)) {
    if (!wiz_yn("  Change the server and test again?", 0)) return true;
    if (!ask_primary(cfg)) return false;
  }
  return true;
}

bool run_steps(SavedConfig& cfg) {
  std::memset(&cfg, 0, sizeof cfg);
  step_mode(cfg);
  if (!step_server(cfg)) return false;
  step_password(cfg);
  if (!step_wallet(cfg)) return false;
  step_worker(cfg);
  step_profile(cfg);
  step_schedules();
  return step_test_connection(cfg);
}

void print_summary(const SavedConfig& cfg) {
  say("\n======================================================");
  say(" Configuration summary");
  say(kRule);
  std::printf("  Mode:        %s\n", cfg.mode[0] ? cfg.mode : "pool");
  std::printf("  Server:      %s:%d%s\n", cfg.host, cfg.port, cfg.tls ? " (TLS)" : "");
  if (cfg.host2[0])
    std::printf("  Secondary:   %s:%d%s\n", cfg.host2, cfg.port2, cfg.tls2 ? " (TLS)" : "");
  std::printf("  Wallet:      %s\n", cfg.wallet);
  std::printf("  Worker:      %s\n", cfg.worker);
  // The password itself is never echoed.
  std::printf("  Password:    %s\n", cfg.password[0] ? "(set)" : "x (default)");
  std::printf("  CPU profile: %s (%d thread(s))\n", cfg.cpu_profile[0] ? cfg.cpu_profile : "balanced",
              clamp_threads(cfg.threads));
  say(kRule);
}

}  // namespace

int wiz_read_line(char* buf, size_t size) {
  // fgets ends the text right after the last character it read, so the
  // last byte is overwritten only when the buffer filled up; told that way,
  // a NUL byte inside the line cannot pass for the end of the buffer.
  buf[size - 1] = 'x';
  if (!std::fgets(buf, static_cast<int>(size), stdin)) {
    buf[0] = '\0';
    return 0;
  }
  // A line longer than the buffer is one answer all the same: what did not
  // fit is read and dropped here, so a pasted text can never answer the
  // questions after this one.
  if (size >= 2 && buf[size - 1] == '\0' && buf[size - 2] != '\n') {
    int c;
    do c = std::fgetc(stdin);
    while (c != '\n' && c != EOF);
  }
  size_t len = std::strlen(buf);
  while (len > 0 && (buf[len - 1] == '\n' || buf[len - 1] == '\r')) buf[--len] = '\0';
  return 1;
}

int wiz_yn(const char* question, int def) {
  for (;;) {
    std::printf("%s [%s]: ", question, def ? "Y/n" : "y/N");
    std::fflush(stdout);
    char answer[16];
    if (!wiz_read_line(answer, sizeof answer) || answer[0] == '\0') return def ? 1 : 0;
    if (answer[0] == 'Y' || answer[0] == 'y') return 1;
    if (answer[0] == 'N' || answer[0] == 'n') return 0;
  }
}

int wiz_menu(const char* question, int max, int def) {
  for (;;) {
    std::printf("%s [%d]: ", question, def);
    std::fflush(stdout);
    char answer[16];
    if (!wiz_read_line(answer, sizeof answer) || answer[0] == '\0') return def;
    const int value = decimal_int(answer);
    if (value >= 1 && value <= max) return value;
    std::printf("  please enter a number from %d to %d\n", 1, max);
  }
}

int wiz_prompt(const char* question, char* buf, size_t size, const char* def) {
  if (def && def[0])
    std::printf("%s [%s]: ", question, def);
  else
    std::printf("%s: ", question);
  std::fflush(stdout);
  if (!wiz_read_line(buf, size)) return 0;
  if (buf[0] == '\0' && def && def[0]) safe_copy(buf, size, def);
  return 1;
}

WizardResult run_wizard() {
  WizardResult result;
  SavedConfig cfg;
  read_config(cfg);
  char path[kConfigFileSize] = "";
  config_file_path(path);

  say(kRule);
  say(" VornMiner v" VORN_VERSION " - interactive setup");
  say(kRule);

  bool reuse = false;
  if (config_offered(cfg)) {
    std::printf("Found a saved configuration at %s:\n", path);
    std::printf("  mode=%s server=%s:%d wallet=%s worker=%s threads=%d profile=%s\n", cfg.mode,
                cfg.host, cfg.port, cfg.wallet, cfg.worker, cfg.threads, cfg.cpu_profile);
    reuse = wiz_yn("Use this saved configuration?", 1) != 0;
  }
  if (!reuse && !run_steps(cfg)) {
    std::fflush(stdout);
    std::fputs(
        "\nerror: stdin closed (EOF) while the setup wizard was waiting for input.\n"
        "Run the wizard in an interactive terminal, or configure non-interactively with\n"
        "--mode/--url/--worker (see --help).\n",
        stderr);
    result.status = 1;
    return result;
  }

  print_summary(cfg);
  if (wiz_yn("Save this configuration?", 1)) save_config(cfg);
  const int threads = apply_config(cfg);
  if (wiz_yn("Start mining now?", 0)) {
    result.start_mining = true;
    result.threads = threads;
    return result;
  }
  say("Exiting without starting mining. Run VornMiner again to use the saved");
  say("configuration, or edit it at the path shown above.");
  return result;
}

}  // namespace frontend
