// The cgminer-family API against the protocol's documented forms: the
// STATUS section, the plain and JSON requests and answers, joined report
// commands, the access-denied answer of every command that changes
// something, errors, escaping, and the NUL that ends an answer.
#include "api/miner_api.h"

#include <string>

#include <gtest/gtest.h>

#include "known_snapshot.h"

namespace api {
namespace {

// Sends request strings to `answer_miner_request` and compares the answers, mostly byte for byte,
// with text built here. `ask` supplies the snapshot and the fixed time and can count how often the
// snapshot is read; `status` builds the STATUS section that opens an answer, in either form. The
// report tests rest on the round figures of `miner_snapshot`, so the expected rates can be worked
// out by hand. The last test covers `miner_request_complete`, which decides when the bytes
// received so far make up a request.
constexpr int64_t kWhen = 1700000000;

MetricsSnapshot miner_snapshot() {
  MetricsSnapshot s = known_snapshot();
  // 240000000 hashes in 120 s average 2 MH/s. The `hashrate` taken over from `known_snapshot` is
  // 1234567.25 and would show as about 1.23, so the two sources can't be confused.
  s.uptime_seconds = 120;
  s.hashes = 240000000;
  s.hashrate_10s = 2500000;
  s.hashrate_1m = 2000000;
  s.hashrate_15m = 1500000;
  s.thread_hashrates = {1000000, 1500000};
  s.accepted_difficulty = 6;
  // Holds each character that the text form escapes, and the quote that only JSON escapes.
  s.worker = "w|a,b=c\\d\"e";
  s.stats_interval = 10;
  s.system = "Linux";
  s.now_unix = kWhen;
  ServerSnapshot a;
  a.server = "pool.example:3333";
  a.live = a.up = true;
  a.attempts = 2;
  a.failures[0] = 1;
  a.accepted = 12;
  a.rejected = 4;
  a.stale = 2;
  a.accepted_difficulty = 6;
  a.last_accepted_unix = kWhen - 5;
  // Never tried and never up, so its pool status is expected as Unknown rather than Alive; `tls`
  // turns its URL scheme into stratum+ssl.
  ServerSnapshot b;
  b.server = "[::1]:4444";
  b.tls = true;
  s.servers = {a, b};
  return s;
}

// The snapshot is passed as a callback, so `reads` shows whether a request needed the figures at
// all and whether it took them more than once.
std::string ask(const std::string& request, int* reads = nullptr) {
  return answer_miner_request(request, [reads] {
    if (reads) ++*reads;
    return miner_snapshot();
  }, kWhen);
}

// The text form ends with its own '|'. The JSON form stops after the STATUS array with the outer
// object still open, so the caller adds the sections, the id and the closing brace. `msg` goes in
// unescaped and must hold no character that either form escapes.
std::string status(char letter, int code, const std::string& msg, bool json) {
  const std::string d = miner_api_description();
  if (json)
    return std::string("{\"STATUS\":[{\"STATUS\":\"") + letter + "\",\"When\":1700000000,\"Code\":" +
           std::to_string(code) + ",\"Msg\":\"" + msg + "\",\"Description\":\"" + d + "\"}]";
  return std::string("STATUS=") + letter + ",When=1700000000,Code=" + std::to_string(code) + ",Msg=" + msg +
         ",Description=" + d + "|";
}

TEST(MinerApi, VersionInBothForms) {
  // The closing NUL is added as a one-character string, since a "\0" literal would be read as an
  // empty C string and add nothing.
  EXPECT_EQ(ask("version"), status('S', 22, "VornMiner versions", false) + "VERSION,VornMiner=1.1.0,API=3.7|" +
                                std::string(1, '\0'));
  EXPECT_EQ(ask("{\"command\":\"version\"}"),
            status('S', 22, "VornMiner versions", true) + ",\"VERSION\":[{\"VornMiner\":\"1.1.0\",\"API\":\"3.7\"}],\"id\":1}" +
                std::string(1, '\0'));
  // A line feed after the request, blanks around the JSON, a parameter.
  EXPECT_EQ(ask("version\n"), ask("version"));
  EXPECT_EQ(ask(" {\"command\": \"version\", \"parameter\": \"0\"}\n"), ask("{\"command\":\"version\"}"));
  EXPECT_EQ(ask("version|0"), ask("version"));
}

TEST(MinerApi, ReportSections) {
  const std::string summary = ask("{\"command\":\"summary\"}");
  EXPECT_EQ(summary.rfind(status('S', 11, "Summary", true) + ",\"SUMMARY\":[{\"Elapsed\":120,\"MHS av\":2,"
                                                                  "\"MHS 10s\":2.5,\"MHS 1m\":2,\"MHS 15m\":1.5,",
                          0),
            0u)
      << summary;
  // Work Utility is accepted difficulty per minute: 6 over 120 s gives 3. Total MH is 240000000 /
  // 10^6 = 240.
  for (const char* field : {"\"Found Blocks\":4", "\"Accepted\":12", "\"Rejected\":4", "\"Stale\":2",
                            "\"Difficulty Accepted\":6", "\"Total MH\":240", "\"Work Utility\":3"})
    EXPECT_NE(summary.find(field), std::string::npos) << field;

  // Pools are numbered by their place in `servers`, and the priority is that same number.
  const std::string pools = ask("pools");
  EXPECT_EQ(pools.rfind(status('S', 7, "2 Pool(s)", false) +
                            "POOL=0,URL=stratum+tcp://pool.example:3333,Status=Alive,Priority=0,",
                        0),
            0u)
      << pools;
  EXPECT_NE(pools.find("|POOL=1,URL=stratum+ssl://[::1]:4444,Status=Unknown,Priority=1,"), std::string::npos);
  // Text values escape '|', ',', '=' and backslash; JSON ones quote and backslash.
  EXPECT_NE(pools.find(",User=w\\|a\\,b\\=c\\\\d\"e,"), std::string::npos) << pools;
  EXPECT_NE(ask("{\"command\":\"pools\"}").find("\"User\":\"w|a,b=c\\\\d\\\"e\""), std::string::npos);

  // Each mining thread is reported as one CPU: two thread rates give "2 CPU(s)", and 1000000 H/s
  // shows as 1.
  const std::string devs = ask("devs");
  EXPECT_EQ(devs.rfind(status('S', 9, "2 CPU(s)", false) + "CPU=0,Name=CPU,ID=0,Enabled=Y,Status=Alive,MHS av=1,", 0),
            0u)
      << devs;
  EXPECT_NE(devs.find("|CPU=1,Name=CPU,ID=1,"), std::string::npos);

  const std::string stats = ask("stats");
  EXPECT_NE(stats.find("STATS=0,ID=CPU0,"), std::string::npos) << stats;
  // STATS numbers run on from the threads to the pools: CPU0 and CPU1 take 0 and 1, so the first
  // pool is 2 while its ID starts again at POOL0.
  EXPECT_NE(stats.find("STATS=2,ID=POOL0,Elapsed=120,Attempts=2,Failures=1,"), std::string::npos) << stats;

  EXPECT_EQ(ask("config"), status('S', 33, "VornMiner config", false) +
                               "CONFIG,CPU Count=2,ASC Count=0,PGA Count=0,Pool Count=2,Strategy=Failover,"
                               "Log Interval=10,Device Code=CPU,OS=Linux,Hotplug=None|" + std::string(1, '\0'));
}

TEST(MinerApi, JoinedCommandsEachOnceInOrder) {
  int reads = 0;
  // The repeated name and the empty names after the trailing plus signs are dropped, which leaves
  // two sections.
  const std::string joined = ask("{\"command\":\"summary+devs+summary++\"}", &reads);
  EXPECT_EQ(reads, 1) << "every section from the same figures";
  ASSERT_EQ(joined.rfind("{\"summary\":[" + status('S', 11, "Summary", true) + ",\"SUMMARY\":[", 0), 0u) << joined;
  const size_t devs = joined.find("}],\"devs\":[" + status('S', 9, "2 CPU(s)", true) + ",\"DEVS\":[");
  EXPECT_NE(devs, std::string::npos) << joined;
  // The first key starts at index 1, after the brace, so a search from 2 finds only a second one.
  // The upper-case "SUMMARY" key inside the section doesn't match.
  EXPECT_EQ(joined.find("\"summary\"", 2), std::string::npos) << "asked twice, answered once";
  // The tail is 10 characters and the NUL: the id comes once, in the outer object, after the last
  // section.
  EXPECT_EQ(joined.substr(joined.size() - 11), "}],\"id\":1}" + std::string(1, '\0'));

  // The text form: CMD=name| before each; a command that is no report gets
  // its error in its place and the others are still answered.
  const std::string text = ask("version+quit+nothing");
  EXPECT_EQ(text, "CMD=version|" + status('S', 22, "VornMiner versions", false) + "VERSION,VornMiner=1.1.0,API=3.7|" +
                      "CMD=quit|" + status('E', 45, "Access denied to 'quit' command", false) + "CMD=nothing|" +
                      status('E', 14, "Invalid command", false) + std::string(1, '\0'));
}

TEST(MinerApi, CommandsThatChangeSomethingAreDenied) {
  for (const char* command : {"switchpool", "enablepool", "addpool", "poolpriority", "poolquota", "disablepool",
                              "removepool", "save", "quit", "restart", "privileged", "pgaenable", "ascdisable",
                              "pgaset", "ascset", "zero", "hotplug", "debug", "setconfig", "lockstats"}) {
    // Stays at 0 because the refusal needs no figures; the snapshot must not be read for it.
    int reads = 0;
    EXPECT_EQ(ask(std::string(command) + "|0", &reads),
              status('E', 45, std::string("Access denied to '") + command + "' command", false) + std::string(1, '\0'));
    EXPECT_EQ(ask(std::string("{\"command\":\"") + command + "\",\"parameter\":\"0\"}"),
              status('E', 45, std::string("Access denied to '") + command + "' command", true) + ",\"id\":1}" +
                  std::string(1, '\0'));
    EXPECT_EQ(reads, 0) << command;
  }
}

TEST(MinerApi, Errors) {
  const std::string nul(1, '\0');
  // `answer` is a std::string because it holds a NUL. The rows show how the form is chosen: a
  // leading '{' means JSON and gets a JSON error, while anything else, even a JSON array, is taken
  // as a plain command name. Names are case-sensitive, and a command that isn't a string counts as
  // missing.
  const struct {
    const char* request;
    std::string answer;
  } cases[] = {
      {"Summary", status('E', 14, "Invalid command", false) + nul},
      {"", status('E', 14, "Invalid command", false) + nul},
      {"{bad", status('E', 23, "Invalid JSON", true) + ",\"id\":1}" + nul},
      {"[\"summary\"]", status('E', 14, "Invalid command", false) + nul},
      {"{\"parameter\":\"0\"}", status('E', 24, "Missing JSON 'command'", true) + ",\"id\":1}" + nul},
      {"{\"command\":7}", status('E', 24, "Missing JSON 'command'", true) + ",\"id\":1}" + nul},
      {"{\"command\":\"coin\"}", status('E', 14, "Invalid command", true) + ",\"id\":1}" + nul},
  };
  for (const auto& c : cases) EXPECT_EQ(ask(c.request), c.answer) << c.request;

  // With no servers the answer is an error with its own code, not a list of 0 pools.
  MetricsSnapshot none = miner_snapshot();
  none.servers.clear();
  EXPECT_EQ(answer_miner_request("pools", [&] { return none; }, kWhen), status('E', 8, "No pools", false) + nul);
}

TEST(MinerApi, WhenARequestIsWhole) {
  // Plain text has no end mark, so the first character that isn't blank makes it whole. JSON is
  // whole once its braces balance, and braces inside a string don't count: in the last row the
  // escaped quote keeps the string open, so the '}' after it is text. "{bad" counts as whole
  // because no further bytes can make it valid, and waiting would only delay the error.
  const struct {
    const char* received;
    bool whole;
  } cases[] = {
      {"", false},          {" \r\n", false},      {"s", true},
      {"summary", true},    {"{", false},          {"{\"command\":\"sum", false},
      {"{\"command\":\"a}\"", false},              {"{\"command\":\"summary\"}", true},
      {"{\"c\":{\"d\":1}", false},                 {"{\"c\":{\"d\":1}}", true},
      {"{bad", true},       {"{ }", true},         {"{\"command\":\"x\\\"}\"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(miner_request_complete(c.received), c.whole) << c.received;
}

}  // namespace
}  // namespace api
