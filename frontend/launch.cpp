#include "frontend/launch.h"

#include <cstdio>
#include <string>

#include "api/api.h"
#include "frontend/console.h"
#include "frontend/run_report.h"
#include "frontend/wizard.h"
#include "mining/benchmark.h"
#include "stratum/credentials.h"
#include "platform/clock.h"
#include "platform/log_file.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "solo/node_session.h"
#include "platform/threads.h"
#include "stratum/network.h"
#include "stratum/session.h"
#include "stratum/transport.h"

namespace frontend {

std::string g_log_file;

namespace {

// Interrupt and termination only ask for a stop; the session winds down.
void on_sig(int) { stratum::g_stop.store(1); }

// Every line out, in the log file too, then the process ends.
[[noreturn]] void end(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  platform::finish_stderr_copy();
  platform::exit_now(status);
}

}  // namespace

void launch(int threads, double difficulty) {
  // A trust setting that cannot be had is a configuration error, found
  // before any connection rather than at the first TLS handshake.
  if (!stratum::net_load_tls_trust()) end(2);
  if (!g_log_file.empty()) {
    std::string why;
    if (!platform::start_stderr_copy(g_log_file.c_str(), &why)) {
      std::fprintf(stderr, "error: --log-file %s: cannot open it (%s)\n", g_log_file.c_str(), why.c_str());
      end(2);
    }
  }
  // A service passes the API token in the environment rather than on a
  // command line that every user of the machine can read.
  if (api::g_token.empty())
    if (const char* token = platform::env_value("VORNMINER_API_TOKEN")) api::g_token = token;
  if (!api::start_api()) end(2);
  solo::install_node_sessions();
  print_banner(threads);
  warn_about_wallet(stratum::g_worker);
  const int64_t started = platform::steady_ms();
  platform::install_stop_signals(on_sig);
  // The console thread is never joined: it may still be blocked reading
  // standard input when the process ends, or end at once at the end of its
  // input. Without a console the miner still runs; only signals stop it.
  platform::start_detached(ctrl_reader_fn);
  stratum::run_session(threads, difficulty);
  print_summary(platform::steady_ms() - started);
  end(0);
}

int launch_from_command_line(const RunOptions& options) {
  if (stratum::N.ep_count <= 0 || stratum::g_worker[0] == '\0') {
    std::fputs(
        "error: incomplete configuration - both --url <host:port> and --worker "
        "<wallet.workername> are required.\n"
        "Run vornminer --help for usage, or run with no arguments for the setup wizard.\n",
        stderr);
    return 2;
  }
  launch(options.threads, options.difficulty);
}

int run_benchmark_command(const RunOptions& options) {
  const int64_t started = platform::steady_ms();
  const int status = mining::run_benchmark(options.threads, options.seconds);
  std::fflush(stdout);
  print_summary(platform::steady_ms() - started);
  return status;
}

int run_wizard_command(const RunOptions&) {
  const WizardResult result = run_wizard();
  // The wizard has filled N, g_worker and g_password; its thread count
  // replaces --threads, and there is no starting share difficulty.
  if (result.start_mining) launch(result.threads, 0.0);
  return result.status;
}

}  // namespace frontend
