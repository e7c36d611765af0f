#include "api/miner_api.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <variant>
#include <vector>

#include "api/exposition.h"
#include "stratum/json_reader.h"
#include "stratum/submit.h"

namespace api {

namespace {

// One field of an answer, rendered as a JSON value or as text after '='.
using Value = std::variant<std::string, int64_t, double, bool>;
struct Field {
  const char* name;
  Value value;
};
using Entry = std::vector<Field>;

// A command's answer: its STATUS and, for a report, one section of entries.
// `text_head`: the text form starts each entry with the section's name
// ("SUMMARY,Elapsed=5") unless its first field names it ("POOL=0,URL=...").
struct Answer {
  char status = 'S';  // S success, E error
  int code = 0;
  std::string message;
  const char* section = nullptr;  // null: the STATUS section alone
  bool text_head = false;
  std::vector<Entry> entries;
};

#ifndef VORN_VERSION
#error "VORN_VERSION must be defined by the build"
#endif

// The STATUS section's description: the miner and its version.
constexpr const char* kDescription = "vornminer " VORN_VERSION;

Answer error(int code, std::string message) { return {'E', code, std::move(message), nullptr, false, {}}; }

// The protocol's messages and codes.
constexpr int kCodePools = 7, kCodeNoPools = 8, kCodeDevs = 9, kCodeSummary = 11, kCodeInvalidCommand = 14,
              kCodeVersion = 22, kCodeInvalidJson = 23, kCodeMissingCommand = 24, kCodeConfig = 33,
              kCodeAccessDenied = 45, kCodeStats = 70;

// The commands of the protocol that change something: never served here.
constexpr std::string_view kPrivileged[] = {
    "switchpool", "enablepool", "addpool",  "poolpriority", "poolquota",   "disablepool", "removepool",
    "save",       "quit",       "restart",  "notify",       "privileged",  "pgaenable",   "pgadisable",
    "pgaidentify", "ascenable", "ascdisable", "ascidentify", "pgaset",     "ascset",      "zero",
    "hotplug",    "debug",      "setconfig", "lockstats",   "failover-only"};

constexpr std::string_view kReports[] = {"version", "config", "summary", "pools", "devs", "stats"};

bool is_privileged(std::string_view command) {
  return std::find(std::begin(kPrivileged), std::end(kPrivileged), command) != std::end(kPrivileged);
}

bool is_report(std::string_view command) {
  return std::find(std::begin(kReports), std::end(kReports), command) != std::end(kReports);
}

double mhs(double hashes_per_second) { return hashes_per_second / 1e6; }

double percent(uint64_t part, uint64_t whole) {
  return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

int64_t whole(double v) { return v > 0 ? static_cast<int64_t>(v) : 0; }

Answer version(const MetricsSnapshot& s) {
  return {'S', kCodeVersion, "VornMiner versions", "VERSION", true,
          {{{"VornMiner", s.version}, {"API", std::string(kMinerApiVersion)}}}};
}

Answer config(const MetricsSnapshot& s) {
  return {'S',
          kCodeConfig,
          "VornMiner config",
          "CONFIG",
          true,
          {{{"CPU Count", int64_t{s.threads}},
            {"ASC Count", int64_t{0}},
            {"PGA Count", int64_t{0}},
            {"Pool Count", static_cast<int64_t>(s.servers.size())},
            {"Strategy", std::string("Failover")},
            {"Log Interval", int64_t{s.stats_interval}},
            {"Device Code", std::string("CPU")},
            {"OS", s.system},
            {"Hotplug", std::string("None")}}}};
}

Answer summary(const MetricsSnapshot& s) {
  const double elapsed = s.uptime_seconds > 0 ? s.uptime_seconds : 0;
  const uint64_t refused = s.rejected + s.stale + s.duplicate;
  const uint64_t replies = s.accepted + refused;
  const double minutes = elapsed / 60.0;
  Entry e = {{"Elapsed", whole(elapsed)},
             {"MHS av", mhs(elapsed > 0 ? static_cast<double>(s.hashes) / elapsed : 0)},
             {"MHS 10s", mhs(s.hashrate_10s)},
             {"MHS 1m", mhs(s.hashrate_1m)},
             {"MHS 15m", mhs(s.hashrate_15m)},
             {"Found Blocks", static_cast<int64_t>(s.blocks)},
             {"Accepted", static_cast<int64_t>(s.accepted)},
             {"Rejected", static_cast<int64_t>(s.rejected + s.duplicate)},
             {"Stale", static_cast<int64_t>(s.stale)},
             {"Hardware Errors", int64_t{0}},
             {"Utility", minutes > 0 ? static_cast<double>(s.accepted) / minutes : 0.0},
             {"Discarded", static_cast<int64_t>(s.shares_dropped)},
             {"Total MH", static_cast<double>(s.hashes) / 1e6},
             {"Work Utility", minutes > 0 ? s.accepted_difficulty / minutes : 0.0},
             {"Difficulty Accepted", s.accepted_difficulty},
             {"Pool Rejected%", percent(s.rejected + s.duplicate, replies)},
             {"Pool Stale%", percent(s.stale, replies)},
             {"Last getwork", s.has_job ? whole(static_cast<double>(s.now_unix) - s.job_age_seconds) : int64_t{0}}};
  return {'S', kCodeSummary, "Summary", "SUMMARY", true, {std::move(e)}};
}

Answer pools(const MetricsSnapshot& s) {
  if (s.servers.empty()) return error(kCodeNoPools, "No pools");
  Answer a{'S', kCodePools, std::to_string(s.servers.size()) + " Pool(s)", "POOLS", false, {}};
  for (size_t i = 0; i < s.servers.size(); ++i) {
    const ServerSnapshot& v = s.servers[i];
    uint64_t failures = 0;
    for (uint64_t f : v.failures) failures += f;
    const char* status = v.live ? "Alive" : (v.attempts > 0 && failures > 0 ? "Dead" : "Unknown");
    const uint64_t replies = v.accepted + v.rejected + v.stale;
    a.entries.push_back({{"POOL", static_cast<int64_t>(i)},
                         {"URL", std::string(v.tls ? "stratum+ssl://" : "stratum+tcp://") + v.server},
                         {"Status", std::string(status)},
                         {"Priority", static_cast<int64_t>(i)},
                         {"Quota", int64_t{1}},
                         {"Long Poll", std::string("N")},
                         {"Accepted", static_cast<int64_t>(v.accepted)},
                         {"Rejected", static_cast<int64_t>(v.rejected)},
                         {"Stale", static_cast<int64_t>(v.stale)},
                         {"Get Failures", static_cast<int64_t>(failures)},
                         {"User", s.worker},
                         {"Last Share Time", v.last_accepted_unix},
                         {"Difficulty Accepted", v.accepted_difficulty},
                         {"Has Stratum", true},
                         {"Stratum Active", v.live},
                         {"Stratum URL", v.server},
                         {"Stratum Difficulty", v.live ? s.share_difficulty : 0.0},
                         {"Pool Rejected%", percent(v.rejected, replies)},
                         {"Pool Stale%", percent(v.stale, replies)}});
  }
  return a;
}

Answer devs(const MetricsSnapshot& s) {
  Answer a{'S', kCodeDevs, std::to_string(s.thread_hashrates.size()) + " CPU(s)", "DEVS", false, {}};
  for (size_t i = 0; i < s.thread_hashrates.size(); ++i) {
    a.entries.push_back({{"CPU", static_cast<int64_t>(i)},
                         {"Name", std::string("CPU")},
                         {"ID", static_cast<int64_t>(i)},
                         {"Enabled", std::string("Y")},
                         {"Status", std::string(s.paused ? "Paused" : "Alive")},
                         {"MHS av", mhs(s.thread_hashrates[i])},
                         {"MHS 10s", mhs(s.thread_hashrates[i])},
                         {"Hardware Errors", int64_t{0}},
                         {"Kernel", s.kernel},
                         {"Device Elapsed", whole(s.uptime_seconds)}});
  }
  return a;
}

Answer stats(const MetricsSnapshot& s) {
  Answer a{'S', kCodeStats, "VornMiner stats", "STATS", false, {}};
  int64_t n = 0;
  for (size_t i = 0; i < s.thread_hashrates.size(); ++i)
    a.entries.push_back({{"STATS", n++},
                         {"ID", "CPU" + std::to_string(i)},
                         {"Elapsed", whole(s.uptime_seconds)},
                         {"MHS 10s", mhs(s.thread_hashrates[i])}});
  for (size_t i = 0; i < s.servers.size(); ++i) {
    const ServerSnapshot& v = s.servers[i];
    uint64_t failures = 0;
    for (uint64_t f : v.failures) failures += f;
    const HistogramSnapshot& h = v.share_latency;
    a.entries.push_back({{"STATS", n++},
                         {"ID", "POOL" + std::to_string(i)},
                         {"Elapsed", whole(s.uptime_seconds)},
                         {"Attempts", static_cast<int64_t>(v.attempts)},
                         {"Failures", static_cast<int64_t>(failures)},
                         {"Replies", static_cast<int64_t>(h.count())},
                         {"Reply Time Avg", h.count() ? h.sum / static_cast<double>(h.count()) : 0.0}});
  }
  return a;
}

Answer run(std::string_view command, const SnapshotSource& snapshot) {
  if (is_privileged(command)) return error(kCodeAccessDenied, "Access denied to '" + std::string(command) + "' command");
  if (!is_report(command)) return error(kCodeInvalidCommand, "Invalid command");
  const MetricsSnapshot s = snapshot();
  if (command == "version") return version(s);
  if (command == "config") return config(s);
  if (command == "summary") return summary(s);
  if (command == "pools") return pools(s);
  if (command == "devs") return devs(s);
  return stats(s);
}

// JSON strings escape quote and backslash (and control characters); text
// values escape '|', ',', '=' and backslash with a backslash.
void json_text(std::string& out, const std::string& v) {
  out += '"';
  stratum::json_escape_append(out, v.c_str());
  out += '"';
}

void plain_text(std::string& out, const std::string& v) {
  for (char c : v) {
    if (c == '|' || c == ',' || c == '=' || c == '\\') out += '\\';
    out += c;
  }
}

void value(std::string& out, const Value& v, bool json) {
  if (const auto* text = std::get_if<std::string>(&v)) {
    json ? json_text(out, *text) : plain_text(out, *text);
  } else if (const auto* i = std::get_if<int64_t>(&v)) {
    out += std::to_string(*i);
  } else if (const auto* d = std::get_if<double>(&v)) {
    out += format_sample(*d);
  } else {
    out += std::get<bool>(v) ? "true" : "false";
  }
}

void entry(std::string& out, const Entry& e, bool json, const char* head) {
  out += json ? "{" : "";
  if (!json && head) {
    out += head;
    if (!e.empty()) out += ',';
  }
  for (size_t i = 0; i < e.size(); ++i) {
    if (i > 0) out += ',';
    if (json) {
      json_text(out, e[i].name);
      out += ':';
    } else {
      out += e[i].name;
      out += '=';
    }
    value(out, e[i].value, json);
  }
  out += json ? "}" : "|";
}

std::string render(const Answer& a, int64_t now_unix, const std::string& description, bool json) {
  const Entry status = {{"STATUS", std::string(1, a.status)},
                        {"When", now_unix},
                        {"Code", int64_t{a.code}},
                        {"Msg", a.message},
                        {"Description", description}};
  std::string out;
  if (json) {
    out += "{\"STATUS\":[";
    entry(out, status, true, nullptr);
    out += ']';
    if (a.section) {
      out += ",\"";
      out += a.section;
      out += "\":[";
      for (size_t i = 0; i < a.entries.size(); ++i) {
        if (i > 0) out += ',';
        entry(out, a.entries[i], true, nullptr);
      }
      out += ']';
    }
    out += ",\"id\":1}";
    return out;
  }
  entry(out, status, false, nullptr);
  for (const Entry& e : a.entries) entry(out, e, false, a.text_head ? a.section : nullptr);
  return out;
}

// The commands of a joined request in order, each once, blanks left out.
std::vector<std::string> split_commands(std::string_view joined) {
  std::vector<std::string> out;
  while (true) {
    const size_t plus = joined.find('+');
    const std::string one(joined.substr(0, plus));
    if (!one.empty() && std::find(out.begin(), out.end(), one) == out.end()) out.push_back(one);
    if (plus == std::string_view::npos) return out;
    joined.remove_prefix(plus + 1);
  }
}

std::string_view trimmed(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\r' || v.front() == '\n'))
    v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r' || v.back() == '\n' ||
                        v.back() == '\0'))
    v.remove_suffix(1);
  return v;
}

}  // namespace

std::string miner_api_description() { return kDescription; }

bool miner_request_complete(std::string_view received) {
  const std::string_view r = trimmed(received);
  if (r.empty()) return false;
  if (r.front() != '{') return true;
  // A JSON object is whole once its outermost brace closes (or a NUL or a
  // line feed ends the request anyway); one that cannot become an object
  // with members is answered at once.
  const size_t member = r.find_first_not_of(" \t\r\n", 1);
  if (member != std::string_view::npos && r[member] != '"' && r[member] != '}') return true;
  int depth = 0;
  bool in_string = false, escaped = false;
  for (char c : received) {
    if (c == '\0' || (c == '\n' && !in_string && depth == 0)) return true;
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      return true;
    }
  }
  return received.find('\n') != std::string_view::npos && depth == 0;
}

std::string answer_miner_request(std::string_view request, const SnapshotSource& snapshot, int64_t now_unix) {
  const std::string_view r = trimmed(request);
  const bool json = !r.empty() && r.front() == '{';
  std::string command;
  if (json) {
    stratum::JsonTree tree(stratum::json_parse(r.data(), static_cast<uint32_t>(r.size())));
    const stratum::JsonValue* c = tree && tree->type == stratum::J_OBJ ? stratum::jobj(tree.get(), "command") : nullptr;
    if (!tree || tree->type != stratum::J_OBJ)
      return render(error(kCodeInvalidJson, "Invalid JSON"), now_unix, kDescription, true) + '\0';
    if (!c || c->type != stratum::J_STR)
      return render(error(kCodeMissingCommand, "Missing JSON 'command'"), now_unix, kDescription, true) + '\0';
    command.assign(c->str, static_cast<size_t>(c->count));
  } else {
    command = std::string(r.substr(0, r.find('|')));
  }

  // Every command of a request reads the same figures.
  std::optional<MetricsSnapshot> taken;
  const SnapshotSource once = [&]() {
    if (!taken) taken = snapshot();
    return *taken;
  };
  const std::string description = kDescription;

  if (command.find('+') == std::string::npos) {
    const Answer a = run(command, once);
    return render(a, now_unix, description, json) + '\0';
  }
  // Joined report commands: one section per command, in the order asked; a
  // parameter is ignored, and a command that is no report gets its error.
  const std::vector<std::string> commands = split_commands(command.substr(0, command.find('|')));
  std::vector<std::pair<std::string, Answer>> answers;
  for (const std::string& c : commands) answers.emplace_back(c, run(c, once));
  std::string out = json ? "{" : "";
  for (size_t i = 0; i < answers.size(); ++i) {
    if (json) {
      if (i > 0) out += ',';
      json_text(out, answers[i].first);
      out += ":[" + render(answers[i].second, now_unix, description, true) + "]";
    } else {
      out += "CMD=";
      plain_text(out, answers[i].first);
      out += '|' + render(answers[i].second, now_unix, description, false);
    }
  }
  if (json) out += ",\"id\":1}";
  return out + '\0';
}

}  // namespace api
