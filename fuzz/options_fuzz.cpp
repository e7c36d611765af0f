// libFuzzer target for the option parser and the --config reader in its
// strict mode: the input up to its first 0x01 byte is the command line (its
// arguments separated by NUL bytes), the rest a configuration file written
// to a temporary directory; an argument "@" (or a value "=@") names that
// file, so "--config @" and "--config=@" read it. Whatever the line says,
// the settings come out usable unless the line was refused (a thread count
// in 1..256, at most two servers with NUL-terminated hosts and ports in
// 0..65535), and writing an option's value as --name=value means exactly
// what --name value means.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/api.h"
#include "frontend/options.h"
#include "frontend/settings.h"
#include "fuzz/fuzz_support.h"
#include "stratum/credentials.h"
#include "stratum/handshake.h"
#include "stratum/network.h"

namespace {

constexpr size_t kMaxArgs = 48;

std::string g_file;

// Every setting the parser may write, back to the start-up values.
void reset_settings() {
  stratum::N.ep_count = 0;
  for (stratum::Endpoint& ep : stratum::N.ep) ep = stratum::Endpoint{};
  stratum::g_worker[0] = '\0';
  std::strcpy(stratum::g_password, "x");
  stratum::g_tls_ca_path[0] = '\0';
  stratum::g_timeouts = stratum::PoolTimeouts{};
  stratum::g_extensions = stratum::PoolExtensions{};
  api::g_listen.clear();
  api::g_token.clear();
}

// What a parse leaves behind, as text, for comparing two parses.
std::string outcome(const frontend::RunOptions& o) {
  std::string out;
  char line[256];
  std::snprintf(line, sizeof line, "threads=%d diff=%.17g seconds=%.17g bench=%d tls=%d/%d refused=%d server=%d/%d "
                "scheme=%d/%d engine=%s given=", o.threads, o.difficulty, o.seconds, o.benchmark, o.tls, o.tls2,
                o.refused, o.server_given[0], o.server_given[1], o.scheme_tls[0], o.scheme_tls[1], o.engine);
  out += line + o.given.to_string();
  const stratum::NetworkRecord& n = stratum::N;
  out += " servers=" + std::to_string(n.ep_count);
  for (int i = 0; i < 2; ++i)
    out += std::string(" ") + n.ep[i].host + ":" + std::to_string(n.ep[i].port) + "/" + std::to_string(n.ep[i].tls);
  out += std::string(" worker=") + stratum::g_worker + " password=" + stratum::g_password + " ca=" +
         stratum::g_tls_ca_path + " api=" + api::g_listen + " token=" + api::g_token;
  std::snprintf(line, sizeof line, " timeouts=%d/%d/%d ext=%d/%.17g/%d", stratum::g_timeouts.handshake_s,
                stratum::g_timeouts.silence_s, stratum::g_timeouts.primary_check_s,
                stratum::g_extensions.version_rolling, stratum::g_extensions.suggest_difficulty,
                stratum::g_extensions.extranonce_subscribe);
  return out + line;
}

// A refused line ends the program with status 2, whatever it left behind.
void check_usable(const frontend::RunOptions& o) {
  if (o.threads < 1 || o.threads > 256) __builtin_trap();
  if (o.refused) return;
  const stratum::NetworkRecord& n = stratum::N;
  if (n.ep_count < 0 || n.ep_count > 2) __builtin_trap();
  for (const stratum::Endpoint& ep : n.ep) {
    if (std::memchr(ep.host, '\0', sizeof ep.host) == nullptr) __builtin_trap();
    if (ep.port < 0 || ep.port > 65535) __builtin_trap();
  }
  if (std::memchr(stratum::g_worker, '\0', sizeof stratum::g_worker) == nullptr ||
      std::memchr(stratum::g_password, '\0', sizeof stratum::g_password) == nullptr ||
      std::memchr(stratum::g_tls_ca_path, '\0', sizeof stratum::g_tls_ca_path) == nullptr)
    __builtin_trap();
}

// The options keep pointers into the arguments (the engine name), as they
// may into a program's argv: `args` must outlive what is read from them.
frontend::RunOptions parse(std::vector<std::string>& args) {
  reset_settings();
  std::vector<char*> argv;
  static std::string program = "vornminer";
  argv.push_back(program.data());
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return frontend::parse_run_options(static_cast<int>(argv.size() - 1), argv.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_file.empty()) g_file = fuzz::make_temp_dir("options") + "/miner.conf";
  const char* text = reinterpret_cast<const char*>(data);
  const void* split = std::memchr(text, 1, size);
  const size_t line_end = split ? static_cast<size_t>(static_cast<const char*>(split) - text) : size;
  if (std::FILE* f = std::fopen(g_file.c_str(), "wb")) {
    if (split) std::fwrite(text + line_end + 1, 1, size - line_end - 1, f);
    std::fclose(f);
  }
  std::vector<std::string> args;
  for (size_t pos = 0; pos <= line_end && args.size() < kMaxArgs;) {
    const void* nul = std::memchr(text + pos, '\0', line_end - pos);
    const size_t end = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : line_end;
    std::string arg(text + pos, end - pos);
    if (arg == "@") arg = g_file;
    if (arg.size() >= 2 && arg.compare(arg.size() - 2, 2, "=@") == 0) arg.replace(arg.size() - 1, 1, g_file);
    if (end > pos || nul) args.push_back(arg);
    pos = end + 1;
  }

  const frontend::RunOptions inline_form = parse(args);
  check_usable(inline_form);
  const std::string first = outcome(inline_form);

  // The same line with every "--name=value" of an option that takes a value
  // written as "--name" "value". An argument that is the value of the one
  // before it stays as it is, as the parser takes it.
  std::vector<std::string> split_args;
  bool changed = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const char* value = nullptr;
    const frontend::Setting* s = frontend::setting_for_argument(a.c_str(), &value);
    if (s && value && s->option) {
      split_args.push_back(s->option);
      split_args.push_back(value);
      changed = true;
      continue;
    }
    split_args.push_back(a);
    if (s && s->takes_value && i + 1 < args.size()) split_args.push_back(args[++i]);
  }
  if (changed) {
    const frontend::RunOptions separate = parse(split_args);
    if (outcome(separate) != first) __builtin_trap();
  }
  return 0;
}
