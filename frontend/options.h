// The second pass over the command line: run options into the settings.
#pragma once

namespace frontend {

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
  bool engine_unavailable = false;  // --engine named a kernel this CPU cannot run
  const char* engine = "fast";      // the --engine name given
  bool scheme_tls[2] = {false, false};  // a server written as stratum+ssl:// or stratum+tls://
};

// Reads the run options (left to right; unrecognised arguments and options
// missing their value are skipped silently) and copies the TLS requests into
// the endpoints afterwards. Besides the long names, -o (a server, like
// --url), -u, -p and -t are taken, and every long option that takes a value
// also as --name=value.
RunOptions parse_run_options(int argc, char** argv);

// Sets the workers' engine from an --engine name ("fast" when none was
// given). False, after saying why, for a kernel this CPU cannot run.
bool apply_engine(const char* name);

// The engine name apply_engine was last given ("fast" before that).
const char* engine_name();

// Brings a requested thread count into 1..256.
int clamp_threads(int n);

}  // namespace frontend
