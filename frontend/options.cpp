#include "frontend/options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/api.h"
#include "frontend/numbers.h"
#include "frontend/safe_copy.h"
#include "frontend/server_address.h"
#include "mining/engine.h"
#include "mining/sha256d.h"
#include "mining/workers.h"
#include "platform/cpu.h"
#include "stratum/credentials.h"
#include "stratum/handshake.h"
#include "stratum/network.h"

namespace frontend {

namespace {

// --url / --url2 / -o: the first fills the primary slot, the next the
// secondary; a third is dropped silently. Neither the host nor the port is
// checked here (an empty host or port 0 fails at connect time).
void add_endpoint(RunOptions& o, const char* option, const char* value) {
  stratum::NetworkRecord& n = stratum::N;
  if (n.ep_count >= 2) return;
  const ServerParse parse = parse_server(value);
  if (!parse.server) {
    // "--url expects host:port" also for --url2, as it always was.
    const char* name = std::strcmp(option, "--url2") == 0 ? "--url" : option;
    std::fprintf(stderr, "%s\n", server_error_text(parse, name, value).c_str());
    return;
  }
  stratum::Endpoint& ep = n.ep[n.ep_count];
  safe_copy(ep.host, sizeof ep.host, parse.server->host.c_str());
  ep.port = decimal_int(parse.server->port.c_str());
  o.scheme_tls[n.ep_count] = parse.server->tls;
  ++n.ep_count;
}

// A time limit in whole seconds, brought into 1 second to 1 day.
int read_seconds(const char* value) {
  const int s = decimal_int(value);
  return s < 1 ? 1 : (s > 86400 ? 86400 : s);
}

int read_thread_count(const char* value) {
  const int threads = clamp_threads(decimal_int(value));
  const int cpus = platform::logical_cpu_count();
  if (cpus < threads)
    std::fprintf(stderr,
                 "warning: --threads %d exceeds %d detected logical CPU(s); oversubscription will "
                 "slow down, not speed up, hashing\n",
                 threads, cpus);
  return threads;
}

}  // namespace

namespace {
std::string g_engine_name = "fast";  // main thread, before any worker starts
}  // namespace

const char* engine_name() { return g_engine_name.c_str(); }

bool apply_engine(const char* name) {
  g_engine_name = name;
  mining::EngineChoice choice;
  if (mining::choose_engine(name, &choice) == mining::ChoiceStatus::kUnavailable) {
    std::fprintf(stderr, "error: --engine %s: this CPU cannot run that kernel\n", name);
    return false;
  }
  mining::g_fast_engine = choice.kind != mining::EngineKind::kReference ? 1 : 0;
  mining::g_fast_kernel = choice.kernel;
  return true;
}

int clamp_threads(int n) { return n < 1 ? 1 : (n > 256 ? 256 : n); }

namespace {

// One run option: its long name, a short alias (or null), and what its value
// (null for a flag) does. Tried in this order at each argument.
struct RunOption {
  const char* name;
  const char* short_name;
  bool takes_value;
  void (*apply)(RunOptions& o, const char* option, const char* value);
};

const RunOption kRunOptions[] = {
    {"--mode", nullptr, true, [](RunOptions&, const char*, const char*) {}},  // changes nothing
    {"--url", "-o", true, add_endpoint},
    {"--url2", nullptr, true, add_endpoint},
    {"--worker", "-u", true,
     [](RunOptions&, const char*, const char* v) { safe_copy(stratum::g_worker, sizeof stratum::g_worker, v); }},
    {"--password", "-p", true,
     [](RunOptions&, const char*, const char* v) { safe_copy(stratum::g_password, sizeof stratum::g_password, v); }},
    {"--threads", "-t", true, [](RunOptions& o, const char*, const char* v) { o.threads = read_thread_count(v); }},
    {"--difficulty", nullptr, true, [](RunOptions& o, const char*, const char* v) { o.difficulty = std::atof(v); }},
    {"--benchmark", nullptr, false, [](RunOptions& o, const char*, const char*) { o.benchmark = true; }},
    {"--seconds", nullptr, true, [](RunOptions& o, const char*, const char* v) { o.seconds = std::atof(v); }},
    {"--engine", nullptr, true, [](RunOptions& o, const char*, const char* v) { o.engine = v; }},
    {"--no-affinity", nullptr, false, [](RunOptions&, const char*, const char*) { mining::g_affinity = 0; }},
    {"--affinity", nullptr, false, [](RunOptions&, const char*, const char*) { mining::g_affinity = 1; }},
    {"--tls", nullptr, false, [](RunOptions& o, const char*, const char*) { o.tls = true; }},
    {"--tls2", nullptr, false, [](RunOptions& o, const char*, const char*) { o.tls2 = true; }},
    {"--tls-ca", nullptr, true,
     [](RunOptions&, const char*, const char* v) {
       safe_copy(stratum::g_tls_ca_path, sizeof stratum::g_tls_ca_path, v);
     }},
    {"--handshake-timeout", nullptr, true,
     [](RunOptions&, const char*, const char* v) { stratum::g_timeouts.handshake_s = read_seconds(v); }},
    {"--pool-timeout", nullptr, true,
     [](RunOptions&, const char*, const char* v) { stratum::g_timeouts.silence_s = read_seconds(v); }},
    {"--primary-check", nullptr, true,
     [](RunOptions&, const char*, const char* v) { stratum::g_timeouts.primary_check_s = read_seconds(v); }},
    {"--suggest-difficulty", nullptr, true,
     [](RunOptions&, const char*, const char* v) {
       const double d = std::atof(v);
       stratum::g_extensions.suggest_difficulty = std::isfinite(d) && d > 0 ? d : 0.0;
     }},
    {"--extranonce-subscribe", nullptr, false,
     [](RunOptions&, const char*, const char*) { stratum::g_extensions.extranonce_subscribe = true; }},
    {"--version-rolling", nullptr, false,
     [](RunOptions&, const char*, const char*) { stratum::g_extensions.version_rolling = true; }},
    {"--api", nullptr, true, [](RunOptions&, const char*, const char* v) { api::g_listen = v; }},
    {"--api-token", nullptr, true, [](RunOptions&, const char*, const char* v) { api::g_token = v; }},
};

// The option an argument names: exactly, or as "--name=value" for an option
// that takes a value (the value then travels in the argument itself).
const RunOption* find_option(const char* arg, const char** inline_value) {
  *inline_value = nullptr;
  for (const RunOption& opt : kRunOptions) {
    if (std::strcmp(arg, opt.name) == 0 || (opt.short_name && std::strcmp(arg, opt.short_name) == 0)) return &opt;
    const size_t n = std::strlen(opt.name);
    if (opt.takes_value && std::strncmp(arg, opt.name, n) == 0 && arg[n] == '=') {
      *inline_value = arg + n + 1;
      return &opt;
    }
  }
  return nullptr;
}

}  // namespace

RunOptions parse_run_options(int argc, char** argv) {
  RunOptions o;
  for (int i = 1; i < argc; ++i) {
    const char* written = argv[i];
    const char* inline_value = nullptr;
    const RunOption* opt = find_option(written, &inline_value);
    if (!opt) continue;  // not ours: skipped without a message
    const char* value = nullptr;
    if (inline_value) {
      value = inline_value;
    } else if (opt->takes_value) {
      if (i + 1 >= argc) continue;  // the value is missing: skipped
      value = argv[++i];            // consumed, whatever it looks like
    }
    // Messages name the option as the user wrote it.
    const bool short_form = opt->short_name && std::strcmp(written, opt->short_name) == 0;
    opt->apply(o, short_form ? opt->short_name : opt->name, value);
  }
  o.engine_unavailable = !apply_engine(o.engine);
  if (stratum::N.ep_count >= 1) stratum::N.ep[0].tls = o.tls || o.scheme_tls[0] ? 1 : 0;
  if (stratum::N.ep_count >= 2) stratum::N.ep[1].tls = o.tls2 || o.scheme_tls[1] ? 1 : 0;
  return o;
}

}  // namespace frontend
