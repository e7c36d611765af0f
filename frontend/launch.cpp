#include "frontend/launch.h"

#include <cstdio>

#include "mining/benchmark.h"
#include "mining/submission.h"
#include "stratum/network.h"

namespace frontend {

int launch_from_command_line(const RunOptions&) {
  if (stratum::N.ep_count <= 0 || mining::g_worker[0] == '\0') {
    std::fputs(
        "error: incomplete configuration - both --url <host:port> and --worker "
        "<wallet.workername> are required.\n"
        "Run vornminer --help for usage, or run with no arguments for the setup wizard.\n",
        stderr);
    return 2;
  }
  std::fputs("error: mining sessions are not available in this build yet\n", stderr);
  return 2;
}

int run_benchmark_command(const RunOptions& options) {
  return mining::run_benchmark(options.threads, options.seconds);
}

int run_wizard_command(const RunOptions&) {
  std::fputs("error: the setup wizard is not available in this build yet\n", stderr);
  return 2;
}

}  // namespace frontend
