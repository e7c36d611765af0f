// What a fleet dashboard reads: the rate history's windows and chart
// points, the added exposition series, the status page's data and the page
// itself, whose policy must name exactly its own inline style and script.
#include <openssl/evp.h>

#include <string>

#include <gtest/gtest.h>

#include "api/exposition.h"
#include "api/history.h"
#include "api/status_page.h"
#include "api/summary.h"
#include "known_snapshot.h"

namespace api {
namespace {

// Feeds hand-made counter readings to RateHistory and one filled snapshot to the renderers, then
// checks the numbers and text that come out. `reading` gives second `s` as both milliseconds and
// Unix time, so windows and point times can be worked out by hand. `fleet_snapshot` builds on
// `known_snapshot` and is shared by the exposition and status data tests, so a value changed there
// must change in both. The page test instead recomputes the hashes of the inline blocks and looks
// for them in the policy text.
RateHistory::Reading reading(int64_t s, uint64_t hashes, double difficulty = 0) {
  return {s * 1000, 1700000000 + s, hashes, difficulty};
}

TEST(RateHistory, WindowsAndPoints) {
  RateHistory h;
  EXPECT_DOUBLE_EQ(h.hashrate(10000), 0.0);
  EXPECT_TRUE(h.points().empty());
  // 1000 H/s for the first minute, then 4000 H/s; a reading every second,
  // one accepted share of difficulty 1/2^32 * 60 a minute (1 H/s credited).
  uint64_t hashes = 0;
  double difficulty = 0;
  for (int s = 0; s <= 120; ++s) {
    if (s > 0) hashes += s <= 60 ? 1000 : 4000;
    if (s > 0 && s % 60 == 0) difficulty += 60.0 / 4294967296.0;
    h.observe(reading(s, hashes, difficulty));
  }
  // At s = 120 the counter stands at 60 * 1000 + 60 * 4000 = 300000. The 10 s and 60 s windows lie
  // wholly in the fast minute, hence 4000; the 15 min window has only 120 s to cover, and 300000 /
  // 120 = 2500.
  EXPECT_DOUBLE_EQ(h.hashrate(10000), 4000.0);
  EXPECT_DOUBLE_EQ(h.hashrate(60000), 4000.0);
  EXPECT_DOUBLE_EQ(h.hashrate(900000), 2500.0) << "shorter than the window: since the first sample";
  // One unit of difficulty is credited as 2^32 hashes. Two shares of 60 / 2^32 make 120 hashes
  // over 120 s, so 1 H/s.
  EXPECT_NEAR(h.effective_hashrate(900000), 1.0, 1e-9);
  const std::vector<RatePoint> points = h.points();
  ASSERT_EQ(points.size(), 12u) << "one per 10 s step";
  // A point carries the time at which its step ends: the step from 0 to 10 s is stamped 10. That
  // gives 12 points for 120 s, with none for the starting sample.
  EXPECT_EQ(points.front().unix_seconds, 1700000010);
  EXPECT_DOUBLE_EQ(points.front().hashrate, 1000.0);
  EXPECT_DOUBLE_EQ(points.back().hashrate, 4000.0);

  // The step under way shows once it is a second long.
  h.observe(reading(121, hashes + 8000));
  // One second after the last full step, 8000 more hashes make a 13th point of 8000 / 1 s. It is
  // divided by the second that passed, not by the 10 s of a full step.
  ASSERT_EQ(h.points().size(), 13u);
  EXPECT_DOUBLE_EQ(h.points().back().hashrate, 8000.0);
}

TEST(RateHistory, KeepsOneHour) {
  RateHistory h;
  for (int s = 0; s <= 2 * 3600; s += 10) h.observe(reading(s, static_cast<uint64_t>(s) * 10));
  // A point needs the sample before it, so kSamples samples give one point fewer. After two hours
  // the oldest sample kept is the one at 3600 s, and the first point therefore ends at 3610 s.
  EXPECT_EQ(h.points().size(), RateHistory::kSamples - 1);
  EXPECT_EQ(h.points().front().unix_seconds, 1700000000 + 3600 + 10);
  EXPECT_DOUBLE_EQ(h.hashrate(900000), 10.0);

  RateHistory back;  // a counter that went back gives 0, not a huge rate
  // The counters are unsigned: 10 - 1000 would wrap to nearly 2^64 and show as a rate of about
  // 1.8e18 H/s. Both the window and the point must catch this.
  back.observe(reading(0, 1000));
  back.observe(reading(10, 10));
  EXPECT_DOUBLE_EQ(back.hashrate(10000), 0.0);
  EXPECT_DOUBLE_EQ(back.points().front().hashrate, 0.0);
}

MetricsSnapshot fleet_snapshot() {
  MetricsSnapshot s = known_snapshot();
  s.hashrate_10s = 1000;
  s.hashrate_1m = 1500.5;
  s.hashrate_15m = 2000;
  s.effective_1m = 3000;
  s.effective_15m = 4000;
  s.accepted_difficulty = 0.75;
  ServerSnapshot a;
  // The quote in this name makes every label and JSON string that holds it show its escaping.
  a.server = "p\"1:3333";
  a.up = true;
  a.attempts = 4;
  a.failures[static_cast<size_t>(stratum::FailureReason::kTimeout)] = 2;
  a.last_accepted_unix = 1700000123;
  a.share_latency.bounds = {0.1};
  // Cumulative counts have one entry more than the bounds, the last being the +Inf bucket: 2
  // shares within 0.1 s, 3 in all. The same 3 is expected as the `_count` line.
  a.share_latency.cumulative = {2, 3};
  a.share_latency.sum = 0.5;
  // Left at its defaults apart from the name, so the tests also see a server that is down and
  // whose failure counts are written out as 0.
  ServerSnapshot b;
  b.server = "[::1]:4444";
  s.servers = {a, b};
  s.failovers = 3;
  s.failbacks = 2;
  s.policy_state = stratum::PolicyState::kWaiting;
  s.failing_over = true;
  s.history = {{1700000010, 1000}, {1700000020, 2000.5}};
  s.events = {{1700000005, "connected", "p:3333"}, {1700000009, "rejected", "stale: job <j>: \"late\""}};
  s.refusals = {{"\"late\"", 1}};
  return s;
}

TEST(FleetExposition, Series) {
  const std::string text = render_fleet_metrics(fleet_snapshot());
  // Entries that span several lines also fix the order and that nothing stands between them. The
  // line feed at the end of an entry pins the whole value, so 1000 can't match 10005.
  for (const char* line : {
           "vornminer_miner_hashrate_hashes_per_second{window=\"10s\"} 1000\n",
           "vornminer_miner_hashrate_hashes_per_second{window=\"1m\"} 1500.5\n",
           "vornminer_effective_hashrate_hashes_per_second{window=\"15m\"} 4000\n",
           "# TYPE vornminer_accepted_difficulty_total counter\nvornminer_accepted_difficulty_total 0.75\n",
           "vornminer_server_up{server=\"p\\\"1:3333\"} 1\nvornminer_server_up{server=\"[::1]:4444\"} 0\n",
           "vornminer_server_attempts_total{server=\"p\\\"1:3333\"} 4\n",
           "vornminer_server_failures_total{server=\"p\\\"1:3333\",reason=\"timeout\"} 2\n",
           "vornminer_server_failures_total{server=\"[::1]:4444\",reason=\"closed_before_work\"} 0\n",
           "vornminer_server_last_accepted_share_timestamp_seconds{server=\"p\\\"1:3333\"} 1700000123\n",
           "vornminer_server_share_latency_seconds_bucket{server=\"p\\\"1:3333\",le=\"0.1\"} 2\n"
           "vornminer_server_share_latency_seconds_bucket{server=\"p\\\"1:3333\",le=\"+Inf\"} 3\n"
           "vornminer_server_share_latency_seconds_sum{server=\"p\\\"1:3333\"} 0.5\n"
           "vornminer_server_share_latency_seconds_count{server=\"p\\\"1:3333\"} 3\n",
           "vornminer_failovers_total 3\n",
           "vornminer_failbacks_total 2\n",
           "vornminer_connection_policy_state{state=\"ready\"} 0\n"
           "vornminer_connection_policy_state{state=\"waiting\"} 1\n"
           "vornminer_connection_policy_state{state=\"connecting\"} 0\n",
           "vornminer_connection_policy_state{state=\"awaiting-work\"} 0\n"
           "vornminer_connection_policy_state{state=\"mining\"} 0\n",
       })
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // Every family once, and none that render_metrics already has.
  const std::string before = render_metrics(fleet_snapshot());
  // Skips the 7 characters of "# TYPE " and takes the name up to the next space. The space added
  // after the name in both searches keeps a family from matching a longer one that starts with the
  // same text. /metrics sends both renderings as one body, where a family may be declared only
  // once.
  for (size_t at = text.find("# TYPE "); at != std::string::npos; at = text.find("# TYPE ", at + 1)) {
    const std::string name = text.substr(at + 7, text.find(' ', at + 7) - at - 7);
    EXPECT_EQ(before.find("# TYPE " + name + " "), std::string::npos) << name;
    EXPECT_EQ(text.find("# TYPE " + name + " ", at + 1), std::string::npos) << name;
  }
}

TEST(StatusData, EmbedsTheSummaryAndTheFleetFigures) {
  const MetricsSnapshot s = fleet_snapshot();
  std::string summary = render_summary(s);
  // The summary's last character goes, because inside the status document a comma must follow the
  // object directly.
  summary.pop_back();
  const std::string json = render_status(s, 1700000030);
  // `rfind` with position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(json.rfind("{\"summary\":" + summary + ",\"hashrate\":{\"10s\":1000,\"1m\":1500.5,\"15m\":2000}", 0), 0u);
  for (const char* part : {
           "\"effective_hashrate\":{\"1m\":3000,\"15m\":4000}",
           "\"state\":\"waiting\",\"failing_over\":true,\"failovers\":3,\"failbacks\":2",
           "{\"server\":\"p\\\"1:3333\",\"up\":true,\"attempts\":4,\"failures\":{\"refused\":0,\"timeout\":2,",
           "\"last_accepted_unix\":1700000123}",
           "\"history\":[[1700000010,1000],[1700000020,2000.5]]",
           "{\"time\":1700000009,\"kind\":\"rejected\",\"text\":\"stale: job <j>: \\\"late\\\"\"}",
           "\"refusals\":[{\"reason\":\"\\\"late\\\"\",\"count\":1}],\"now\":1700000030}\n",
       })
    EXPECT_NE(json.find(part), std::string::npos) << part;
}

// The base64 SHA-256 of what lies between `open` and `close` in the page.
std::string inline_hash(const std::string& page, const std::string& open, const std::string& close) {
  const size_t from = page.find(open);
  const size_t to = page.find(close, from);
  // A missing opening tag leaves `from` at npos, and the second search then fails too. The word
  // returned is no hash the policy could hold, so the caller's check fails.
  if (from == std::string::npos || to == std::string::npos) return "missing";
  // Browsers hash the exact bytes between the tags, blanks and line feeds included, so nothing may
  // be trimmed here.
  const std::string body = page.substr(from + open.size(), to - from - open.size());
  unsigned char digest[32];
  unsigned int n = 0;
  EVP_Digest(body.data(), body.size(), digest, &n, EVP_sha256(), nullptr);
  unsigned char b64[64];
  // 32 digest bytes become 44 base64 characters and a closing NUL, which fit in 64. The returned
  // length leaves the NUL out.
  const int len = EVP_EncodeBlock(b64, digest, static_cast<int>(n));
  return std::string(reinterpret_cast<char*>(b64), static_cast<size_t>(len));
}

TEST(StatusPage, PolicyAllowsOnlyItsOwnStyleAndScript) {
  const std::string& page = status_page();
  const std::string& policy = status_page_policy();
  // Whatever no later directive names falls back to 'none', which is why script, style and connect
  // sources each need their own entry.
  EXPECT_EQ(policy.rfind("default-src 'none'; ", 0), 0u);
  EXPECT_NE(policy.find("script-src 'sha256-" + inline_hash(page, "<script>", "</script>") + "'"), std::string::npos);
  EXPECT_NE(policy.find("style-src 'sha256-" + inline_hash(page, "<style>", "</style>") + "'"), std::string::npos);
  EXPECT_NE(policy.find("connect-src 'self'"), std::string::npos);
  // One of each, nothing fetched from elsewhere, no inline handlers or styles.
  EXPECT_EQ(page.find("<script", page.find("<script") + 1), std::string::npos);
  EXPECT_EQ(page.find("<style", page.find("<style") + 1), std::string::npos);
  // The policy's hashes cover whole script and style elements, not attributes, so a browser would
  // block an inline handler or style attribute. Event texts such as "job <j>" reach the page
  // unescaped for HTML, so it must not write them through innerHTML.
  for (const char* absent : {"http:", "https:", "//cdn", " style=\"", " onclick", " onload", "src=", "innerHTML"})
    EXPECT_EQ(page.find(absent), std::string::npos) << absent;
  // The token travels as a header from the tab's storage, never in a URL.
  EXPECT_NE(page.find("sessionStorage"), std::string::npos);
  // These searches are for literal source text: renaming the script's `token` variable or
  // respacing the call fails the test though the page still works.
  EXPECT_NE(page.find("Authorization: \"Bearer \" + token"), std::string::npos);
  EXPECT_NE(page.find("fetch(\"/status\", "), std::string::npos);
  EXPECT_NE(page.find("prefers-color-scheme:dark"), std::string::npos);
  EXPECT_NE(page.find("name=\"viewport\""), std::string::npos);
}

}  // namespace
}  // namespace api
