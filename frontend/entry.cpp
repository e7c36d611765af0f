#include "frontend/entry.h"

#include <cstdio>
#include <cstring>

#include "frontend/commands.h"
#include "frontend/launch.h"
#include "frontend/options.h"
#include "mining/state.h"
#include "platform/tty.h"
#include "vorn_version.h"

namespace frontend {

namespace {

bool wizard_requested(int argc, char** argv) {
  if (argc <= 1) return true;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--wizard") == 0) return true;
  return false;
}

}  // namespace

int run_main(int argc, char** argv) {
  // Every diagnostic line must be out when it is written: a front end reads
  // them from a pipe as the session goes. POSIX systems leave standard error
  // unbuffered; Windows' C runtime buffers it fully when it is a pipe or a
  // file, so a line written just before a wait (the retry after a failed
  // round of connections) would only appear once the wait is over.
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  int status = 0;
  if (run_first_command(argc, argv, &status)) return status;

  RunOptions options;
  if (argc > 1) {
    options = parse_run_options(argc, argv);
    if (options.refused) return 2;
  } else {
    apply_engine("fast");
  }

  // G.lock is a std::mutex, ready once constructed.
  mining::G.stats_interval = 10;

  if (options.benchmark) return run_benchmark_command(options);

  if (wizard_requested(argc, argv)) {
    if (argc <= 1 && !platform::stdin_is_terminal()) {
      std::fputs(
          "VornMiner v" VORN_VERSION " (VornCoin CPU miner / Stratum v1 client)\n"
          "No configuration supplied and no interactive terminal attached; nothing to do.\n"
          "Run with --help for usage, or run interactively for the setup wizard.\n",
          stdout);
      return 0;
    }
    return run_wizard_command(options);
  }
  return launch_from_command_line(options);
}

}  // namespace frontend
