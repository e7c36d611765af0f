#include "frontend/options.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/commands.h"
#include "frontend/settings.h"
#include "mining/engine.h"
#include "mining/kernels/kernel.h"
#include "mining/sha256d.h"
#include "stratum/network.h"

namespace frontend {

namespace {

std::string g_engine_name = "fast";  // main thread, before any worker starts

// "fast, ref, evp, avx512, shani, avx2, sse2, scalar": the names --engine
// takes (the kernels compiled into this binary).
std::string engine_names() {
  std::string names = "fast, ref, evp";
  for (const mining::kernels::Kernel* k : mining::kernels::compiled_kernels()) names += std::string(", ") + k->name;
  return names;
}

bool known_engine(const std::string& name) {
  return name == "fast" || name == "ref" || name == "evp" || mining::kernels::find_kernel(name) != nullptr;
}

// An argument the pass does not take: one line, and the pass goes on.
void say_ignored(const char* arg) {
  if (arg[0] == '-')
    std::fprintf(stderr, "warning: unknown option %s ignored\n", arg);
  else
    std::fprintf(stderr, "warning: unexpected argument %s ignored\n", arg);
}

}  // namespace

const char* engine_name() { return g_engine_name.c_str(); }

bool apply_engine(const char* name) {
  g_engine_name = name;
  mining::EngineChoice choice;
  if (mining::choose_engine(name, &choice) == mining::ChoiceStatus::kUnavailable) {
    std::fprintf(stderr, "error: --engine %s: this CPU cannot run that kernel\n", name);
    return false;
  }
  if (!known_engine(name))
    std::fprintf(stderr, "warning: --engine %s is not one of %s; using the reference engine\n", name,
                 engine_names().c_str());
  mining::g_fast_engine = choice.kind != mining::EngineKind::kReference ? 1 : 0;
  mining::g_fast_kernel = choice.kernel;
  return true;
}

int clamp_threads(int n) { return n < 1 ? 1 : (n > 256 ? 256 : n); }

void finish_servers(RunOptions& o) {
  stratum::NetworkRecord& n = stratum::N;
  if (o.server_given[1] && !o.server_given[0]) {
    n.ep[0] = n.ep[1];
    o.scheme_tls[0] = o.scheme_tls[1];
    o.tls = o.tls2;
    o.server_given[0] = true;
    o.server_given[1] = false;
  }
  n.ep_count = o.server_given[1] ? 2 : (o.server_given[0] ? 1 : 0);
}

void apply_tls_requests(const RunOptions& o) {
  if (stratum::N.ep_count >= 1) stratum::N.ep[0].tls = o.tls || o.scheme_tls[0] ? 1 : 0;
  if (stratum::N.ep_count >= 2) stratum::N.ep[1].tls = o.tls2 || o.scheme_tls[1] ? 1 : 0;
}

RunOptions parse_run_options(int argc, char** argv) {
  RunOptions o;
  for (int i = 1; i < argc; ++i) {
    const char* written = argv[i];
    const char* inline_value = nullptr;
    const Setting* s = setting_for_argument(written, &inline_value);
    if (!s) {
      // A command of the first pass gets here only without its value.
      bool needs_value = false;
      if (is_first_pass_command(written, &needs_value) && needs_value)
        std::fprintf(stderr, "warning: option %s needs a value; ignored\n", written);
      else
        say_ignored(written);
      continue;
    }
    const char* value = nullptr;
    if (inline_value) {
      value = inline_value;
    } else if (s->takes_value) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "warning: option %s needs a value; ignored\n", written);
        continue;
      }
      value = argv[++i];  // consumed, whatever it looks like
    }
    // Messages name the option as the user wrote it.
    const char* name = s->option;
    for (const char* other : {s->short_name, s->alias})
      if (other && std::strncmp(written, other, std::strlen(other)) == 0 &&
          (written[std::strlen(other)] == '\0' || written[std::strlen(other)] == '='))
        name = other;
    if (!s->from_option(o, ValueSource{name}, value)) {
      o.refused = true;
      return o;
    }
    o.given.set(setting_index(*s));
  }
  set_command_line_settings(o.given);
  if (!apply_engine(o.engine)) o.refused = true;
  finish_servers(o);
  apply_tls_requests(o);
  return o;
}

}  // namespace frontend
