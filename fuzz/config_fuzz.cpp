// libFuzzer target for the saved configuration reader: the input becomes
// config.txt in a temporary configuration directory ($APPDATA points at it),
// read_config reads it back and apply_config turns the record into the run
// settings. The record is checked against a plain model of the file format:
// pieces of at most 511 bytes as fgets hands them over, the CR/LF run at the
// end dropped, a UTF-8 byte-order mark at the start of the first piece
// skipped, the key before the first '=', the last value of a key kept,
// text cut to its field's width minus one, numbers as atoi reads them except
// that a value beyond the range of int is clamped to it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/config_file.h"
#include "stratum/credentials.h"
#include "stratum/network.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr size_t kPiece = 511;  // the reader's fgets buffer is 512 bytes

std::string g_appdata;
std::string g_dir;
std::string g_file;

void remove_temp_files() {
  std::remove(g_file.c_str());
  rmdir(g_dir.c_str());
  rmdir(g_appdata.c_str());
}

void model_store(frontend::SavedConfig& cfg, const std::string& key, const char* value) {
  struct TextKey {
    const char* name;
    char* field;
    size_t size;
  };
  const TextKey texts[] = {
      {"mode", cfg.mode, sizeof cfg.mode},       {"host", cfg.host, sizeof cfg.host},
      {"host2", cfg.host2, sizeof cfg.host2},    {"wallet", cfg.wallet, sizeof cfg.wallet},
      {"worker", cfg.worker, sizeof cfg.worker}, {"cpu_profile", cfg.cpu_profile, sizeof cfg.cpu_profile},
      {"password", cfg.password, sizeof cfg.password},
  };
  for (const TextKey& k : texts) {
    if (key == k.name) {
      std::memset(k.field, 0, k.size);
      std::strncpy(k.field, value, k.size - 1);
      return;
    }
  }
  const long v = std::strtol(value, nullptr, 10);
  const int32_t number = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
  if (key == "port") cfg.port = number;
  if (key == "port2") cfg.port2 = number;
  if (key == "threads") cfg.threads = number;
  if (key == "tls") cfg.tls = number;
  if (key == "tls2") cfg.tls2 = number;
}

void model_read(const char* text, size_t size, frontend::SavedConfig& cfg) {
  std::memset(&cfg, 0, sizeof cfg);
  size_t pos = 0;
  bool first = true;
  while (pos < size) {
    const size_t take = fuzz::fgets_piece(text, size, pos, kPiece);
    std::string piece(text + pos, take);
    pos += take;
    piece.resize(std::strlen(piece.c_str()));  // what follows a NUL byte is not seen
    if (first && piece.compare(0, 3, "\xEF\xBB\xBF") == 0) piece.erase(0, 3);  // a UTF-8 byte-order mark
    first = false;
    while (!piece.empty() && (piece.back() == '\n' || piece.back() == '\r')) piece.pop_back();
    const size_t eq = piece.find('=');
    if (eq == std::string::npos) continue;
    model_store(cfg, piece.substr(0, eq), piece.c_str() + eq + 1);
  }
}

bool terminated(const char* field, size_t size) { return strnlen(field, size) < size; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string templ = fuzz::make_temp_dir("config");
  g_appdata = templ;
  g_dir = g_appdata + "/VornMiner";
  g_file = g_dir + "/config.txt";
  if (mkdir(g_dir.c_str(), 0700) != 0) std::abort();
  if (setenv("APPDATA", g_appdata.c_str(), 1) != 0) std::abort();
  std::atexit(remove_temp_files);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(g_file.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  frontend::SavedConfig cfg;
  std::memset(&cfg, 0xA5, sizeof cfg);  // read_config must set every byte
  frontend::read_config(cfg);

  frontend::SavedConfig expected;
  model_read(reinterpret_cast<const char*>(data), size, expected);
  if (std::memcmp(cfg.mode, expected.mode, sizeof cfg.mode) != 0 ||
      std::memcmp(cfg.host, expected.host, sizeof cfg.host) != 0 ||
      std::memcmp(cfg.host2, expected.host2, sizeof cfg.host2) != 0 ||
      std::memcmp(cfg.wallet, expected.wallet, sizeof cfg.wallet) != 0 ||
      std::memcmp(cfg.worker, expected.worker, sizeof cfg.worker) != 0 ||
      std::memcmp(cfg.cpu_profile, expected.cpu_profile, sizeof cfg.cpu_profile) != 0 ||
      std::memcmp(cfg.password, expected.password, sizeof cfg.password) != 0 ||
      cfg.port != expected.port || cfg.port2 != expected.port2 || cfg.threads != expected.threads ||
      cfg.tls != expected.tls || cfg.tls2 != expected.tls2) {
    __builtin_trap();
  }

  const bool usable = frontend::config_usable(cfg);
  if (frontend::config_offered(cfg) && !usable) __builtin_trap();

  const int threads = frontend::apply_config(cfg);
  if (threads < 1 || threads > 256) __builtin_trap();
  const stratum::NetworkRecord& n = stratum::N;
  if (n.ep_count < 1 || n.ep_count > 2) __builtin_trap();
  for (int i = 0; i < n.ep_count; ++i)
    if (!terminated(n.ep[i].host, sizeof n.ep[i].host)) __builtin_trap();
  if (!terminated(stratum::g_worker, sizeof stratum::g_worker) ||
      !terminated(stratum::g_password, sizeof stratum::g_password)) {
    __builtin_trap();
  }
  return 0;
}
