#include "frontend/options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "api/api.h"
#include "frontend/numbers.h"
#include "frontend/safe_copy.h"
#include "frontend/server_address.h"
#include "mining/engine.h"
#include "mining/sha256d.h"
#include "mining/workers.h"
#include "platform/cpu.h"
#include "stratum/credentials.h"
#include "stratum/network.h"

namespace frontend {

namespace {

// --url / --url2: a third one is dropped silently; neither part is checked
// here (an empty host or port 0 fails at connect time).
void add_endpoint(const char* value) {
  stratum::NetworkRecord& n = stratum::N;
  if (n.ep_count >= 2) return;
  const std::optional<HostPort> parts = split_host_port(value);
  if (!parts) {
    std::fprintf(stderr, "--url expects host:port\n");
    return;
  }
  stratum::Endpoint& ep = n.ep[n.ep_count];
  const size_t host_len = std::min(parts->host.size(), sizeof ep.host - 1);
  std::memcpy(ep.host, parts->host.data(), host_len);
  ep.host[host_len] = '\0';
  ep.port = decimal_int(parts->port.data());  // the port text runs to the value's end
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

bool apply_engine(const char* name) {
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

RunOptions parse_run_options(int argc, char** argv) {
  RunOptions o;
  const char* engine = "fast";
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const bool has_value = i + 1 < argc;
    auto is = [arg](const char* name) { return std::strcmp(arg, name) == 0; };

    if (is("--mode") && has_value) {
      ++i;  // accepted for compatibility; changes nothing
    } else if ((is("--url") || is("--url2")) && has_value) {
      add_endpoint(argv[++i]);
    } else if (is("--worker") && has_value) {
      safe_copy(stratum::g_worker, sizeof stratum::g_worker, argv[++i]);
    } else if (is("--password") && has_value) {
      safe_copy(stratum::g_password, sizeof stratum::g_password, argv[++i]);
    } else if (is("--threads") && has_value) {
      o.threads = read_thread_count(argv[++i]);
    } else if (is("--difficulty") && has_value) {
      o.difficulty = std::atof(argv[++i]);
    } else if (is("--benchmark")) {
      o.benchmark = true;
    } else if (is("--seconds") && has_value) {
      o.seconds = std::atof(argv[++i]);
    } else if (is("--engine") && has_value) {
      engine = argv[++i];
    } else if (is("--no-affinity")) {
      mining::g_affinity = 0;
    } else if (is("--affinity")) {
      mining::g_affinity = 1;
    } else if (is("--tls")) {
      o.tls = true;
    } else if (is("--tls2")) {
      o.tls2 = true;
    } else if (is("--tls-ca") && has_value) {
      safe_copy(stratum::g_tls_ca_path, sizeof stratum::g_tls_ca_path, argv[++i]);
    } else if (is("--handshake-timeout") && has_value) {
      stratum::g_timeouts.handshake_s = read_seconds(argv[++i]);
    } else if (is("--pool-timeout") && has_value) {
      stratum::g_timeouts.silence_s = read_seconds(argv[++i]);
    } else if (is("--primary-check") && has_value) {
      stratum::g_timeouts.primary_check_s = read_seconds(argv[++i]);
    } else if (is("--api") && has_value) {
      api::g_listen = argv[++i];
    } else if (is("--api-token") && has_value) {
      api::g_token = argv[++i];
    }
  }
  o.engine_unavailable = !apply_engine(engine);
  if (stratum::N.ep_count >= 1) stratum::N.ep[0].tls = o.tls ? 1 : 0;
  if (stratum::N.ep_count >= 2) stratum::N.ep[1].tls = o.tls2 ? 1 : 0;
  return o;
}

}  // namespace frontend
