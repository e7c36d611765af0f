// The second pass over the command line: run options into the settings.
#pragma once

#include <bitset>
#include <cstddef>

namespace frontend {

// A set of settings, by index into the settings table (frontend/settings.h).
inline constexpr size_t kMaxSettings = 64;
using SettingSet = std::bitset<kMaxSettings>;

// The entry point's local run values; the rest goes straight into the
// process-wide settings (N, g_worker, g_password, g_tls_ca_path,
// g_fast_engine, g_affinity, api::g_listen, api::g_token).
struct RunOptions {
  int threads = 1;          // always within 1..256
  double difficulty = 0.0;  // starting share difficulty; 0 or less: none
  double seconds = 30.0;    // benchmark run time
  bool benchmark = false;
  bool tls = false;         // primary TLS request
  bool tls2 = false;        // secondary TLS request
  // An option's value was refused (a port outside 1..65535, a --config file
  // with a bad line, a kernel this CPU cannot run): the reason has been said,
  // and the program ends with status 2.
  bool refused = false;
  // Which of the two servers a setting gave: --url (or -o, or a file's
  // host) the primary N.ep[0], --url2 (host2) the secondary N.ep[1]; a later
  // one replaces the earlier for its own server only. finish_servers counts
  // them into N.ep_count.
  bool server_given[2] = {false, false};
  SettingSet given;  // the settings the command line (and its --config files) set
  const char* engine = "fast";      // the --engine name given
  bool scheme_tls[2] = {false, false};  // a server written as stratum+ssl:// or stratum+tls://
};

// Reads the run options of the settings table (left to right), counts the
// servers and copies the TLS requests into the endpoints afterwards. Besides
// the long names, -o (a server, like --url), -u, -p, -t and the aliases
// --user, --pass and -c are taken, and every long option that
// takes a value also as --name=value. An unrecognised argument, and an
// option missing its value, is skipped with a warning line; a refused value
// stops the pass (RunOptions::refused).
RunOptions parse_run_options(int argc, char** argv);

// Counts the servers given into N.ep_count: both, or the one given; a
// secondary given alone is the only server, so it moves into the primary's
// slot with its own TLS request.
void finish_servers(RunOptions& o);

// Copies the TLS requests (the flags and the servers' schemes) into the
// configured endpoints.
void apply_tls_requests(const RunOptions& o);

// Sets the workers' engine from an --engine name ("fast" when none was
// given); a name the miner does not know gets the reference engine and a
// warning. False, after saying why, for a kernel this CPU cannot run.
bool apply_engine(const char* name);

// The engine name apply_engine was last given ("fast" before that).
const char* engine_name();

// Brings a requested thread count into 1..256.
int clamp_threads(int n);

}  // namespace frontend
