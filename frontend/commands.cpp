// The command table of the first pass, in the order it is tried at each
// argument. A command that takes a value matches only when another argument
// follows it; values of run options are not skipped here, so `--password
// --help` prints the help.
#include "frontend/commands.h"

#include <cstdio>
#include <cstring>

#include "address/bech32.h"
#include "mining/probes.h"
#include "stratum/probes.h"
#include "vorn_version.h"

namespace frontend {

namespace {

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
  return 0;
}

int run_version(const char*) {
  std::fputs("VornMiner v" VORN_VERSION "\n", stdout);
  return 0;
}

struct Command {
  const char* name;
  const char* short_name;  // whole-argument alias, or null
  bool needs_value;
  int (*run)(const char* value);
};

const Command kCommands[] = {
    {"--help", "-h", false, run_help},
    {"--version", "-v", false, run_version},
    {"--selftest", nullptr, false, mining::run_selftest},
    {"--engine-check", nullptr, false, mining::run_engine_check},
    {"--compact-test", nullptr, false, mining::run_compact_test},
    {"--diff-target", nullptr, true, mining::run_diff_target},
    {"--target-test", nullptr, false, mining::run_target_test},
    {"--json-fuzz-file", nullptr, true, stratum::run_json_fuzz_file},
    {"--header-test", nullptr, false, mining::run_header_test},
    {"--nonce-test", nullptr, false, mining::run_nonce_test},
    {"--address-test", nullptr, false, address::run_address_test},
    {"--validate-address", nullptr, true, address::run_validate_address},
    {"--test-hex", nullptr, true, mining::run_test_hex},
    {"--test-dsha", nullptr, true, mining::run_test_dsha},
    {"--test-hexfile", nullptr, true, mining::run_test_hexfile},
    {"--test-dshafile", nullptr, true, mining::run_test_dshafile},
    {"--kernel-check", nullptr, false, mining::run_kernel_check},
};

}  // namespace

bool run_first_command(int argc, char** argv, int* status) {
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
