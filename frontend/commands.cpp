// The command table of the first pass, in the order it is tried at each
// argument. A command that takes a value matches only when another argument
// follows it; values of run options are not skipped here, so `--password
// --help` prints the help.
#include "frontend/commands.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/numbers.h"
#include "frontend/safe_copy.h"
#include "frontend/server_address.h"
#include "frontend/settings.h"

#include "address/bech32.h"
#include "mining/probes.h"
#include "stratum/probes.h"
#include "stratum/tls_pin.h"
#include "vorn_version.h"

namespace frontend {

namespace {

std::string probe_help();

int run_help(const char*) {
  std::fputs(
      "VornMiner v" VORN_VERSION " (VornCoin CPU miner / Stratum v1 client)\n\n"
      "Run with no arguments in an interactive terminal for a guided setup wizard.\n\n"
      "usage: vornminer --mode <pool|solo> --url <host:port> [--url2 <host:port>]\n"
      "                  --worker <wallet.workername> [--password <pw>] [--threads N]\n"
      "                  [--difficulty N] [--engine fast|ref] [--no-affinity]\n"
      "                  [--tls] [--tls2] [--tls-ca <ca_bundle.pem>]\n"
      "       vornminer --wizard            (force the interactive setup wizard)\n"
      "       vornminer --validate-address <addr>   (check a wallet address, no network)\n"
      "       vornminer --benchmark [--threads N] [--seconds N]\n"
      "       vornminer --selftest | --address-test | --help | --version\n"
      "\nWhile running (either launch form), commands on stdin control a live session:\n"
      "  PAUSE | RESUME | STOP | RESTART | THREADS <n>\n",
      stdout);
  std::fputs(further_options_help().c_str(), stdout);
  std::fputs(probe_help().c_str(), stdout);
  std::fputs("See vornminer(1) for the rest.\n", stdout);
  return 0;
}

int run_version(const char*) {
  std::fputs("VornMiner v" VORN_VERSION "\n", stdout);
  return 0;
}

// The command line the first pass is looking at, for a command that also
// honours a run option (main thread, set before the command runs).
int g_argc = 0;
char** g_argv = nullptr;

// A --proxy on the command line, read as the run would read it. False when
// it is refused (the reason has been said).
bool take_proxy_option() {
  for (int i = 1; i < g_argc; ++i) {
    const char* inline_value = nullptr;
    const Setting* s = setting_for_argument(g_argv[i], &inline_value);
    if (s == nullptr || s->key == nullptr || std::strcmp(s->key, "proxy") != 0) continue;
    const char* value = inline_value ? inline_value : (i + 1 < g_argc ? g_argv[i + 1] : nullptr);
    RunOptions unused;
    if (value && !s->from_option(unused, ValueSource{s->option}, value)) return false;
  }
  return true;
}

// --tls-print-pin HOST:PORT, written as a server is anywhere else; through
// the proxy when the line gives one, as the pool would be reached.
int run_tls_print_pin(const char* value) {
  const ServerParse parse = parse_server(value);
  const int port = parse.server ? decimal_int(parse.server->port.c_str()) : 0;
  if (!parse.server || parse.server->host.empty() || parse.server->host.size() >= sizeof(stratum::Endpoint::host) ||
      port < 1 || port > 65535) {
    std::fprintf(stderr, "error: --tls-print-pin expects HOST:PORT\n");
    return 2;
  }
  if (!take_proxy_option()) return 2;
  stratum::Endpoint ep{};
  safe_copy(ep.host, sizeof ep.host, parse.server->host.c_str());
  ep.port = port;
  ep.tls = 1;
  return stratum::print_tls_pin(ep);
}

struct Command {
  const char* name;
  const char* short_name;  // whole-argument alias, or null
  bool needs_value;
  int (*run)(const char* value);
  // For the help text's list: the value's name and what the command does;
  // help null for a command the usage lines name.
  const char* value_name;
  const char* help;
};

const Command kCommands[] = {
    {"--help", "-h", false, run_help, nullptr, nullptr},
    {"--version", "-v", false, run_version, nullptr, nullptr},
    {"--selftest", nullptr, false, mining::run_selftest, nullptr, nullptr},
    {"--engine-check", nullptr, false, mining::run_engine_check, "", "cross-check the hashing engines"},
    {"--compact-test", nullptr, false, mining::run_compact_test, "", "the compact-target table"},
    {"--diff-target", nullptr, true, mining::run_diff_target, "<d>", "the share target of a difficulty"},
    {"--target-test", nullptr, false, mining::run_target_test, "", "the target test set"},
    {"--json-fuzz-file", nullptr, true, stratum::run_json_fuzz_file, "<file>", "parse a corpus of pool lines"},
    {"--header-test", nullptr, false, mining::run_header_test, "", "hash headers read from stdin"},
    {"--nonce-test", nullptr, false, mining::run_nonce_test, "", "the nonce partition and rollover"},
    {"--address-test", nullptr, false, address::run_address_test, nullptr, nullptr},
    {"--validate-address", nullptr, true, address::run_validate_address, nullptr, nullptr},
    {"--test-hex", nullptr, true, mining::run_test_hex, "<hex>", "SHA-256 of hex bytes"},
    {"--test-dsha", nullptr, true, mining::run_test_dsha, "<hex>", "SHA-256d of hex bytes"},
    {"--test-hexfile", nullptr, true, mining::run_test_hexfile, "<file>", "SHA-256 of a file of hex"},
    {"--test-dshafile", nullptr, true, mining::run_test_dshafile, "<file>", "SHA-256d of a file of hex"},
    {"--kernel-check", nullptr, false, mining::run_kernel_check, "",
     "the scanning kernels this CPU runs, each checked"},
    {"--tls-print-pin", nullptr, true, run_tls_print_pin, "<host:port>",
     "show a TLS pool's key pin, to check out of band"},
};

// The commands the usage lines leave out, one line each, aligned with the
// further options.
std::string probe_help() {
  std::string out;
  for (const Command& c : kCommands) {
    if (!c.help) continue;
    std::string left = c.name;
    if (c.value_name[0]) left.append(" ").append(c.value_name);
    out.append(help_line(left, c.help));
  }
  return out;
}

}  // namespace

bool is_first_pass_command(const char* arg, bool* needs_value) {
  for (const Command& c : kCommands) {
    if (std::strcmp(arg, c.name) == 0 || (c.short_name && std::strcmp(arg, c.short_name) == 0)) {
      *needs_value = c.needs_value;
      return true;
    }
  }
  return false;
}

bool run_first_command(int argc, char** argv, int* status) {
  g_argc = argc;
  g_argv = argv;
  for (int i = 1; i < argc; ++i) {
    for (const Command& c : kCommands) {
      const bool named = std::strcmp(argv[i], c.name) == 0 ||
                         (c.short_name && std::strcmp(argv[i], c.short_name) == 0);
      if (!named) continue;
      if (c.needs_value && i + 1 >= argc) continue;
      *status = c.run(c.needs_value ? argv[i + 1] : nullptr);
      return true;
    }
  }
  return false;
}

}  // namespace frontend
