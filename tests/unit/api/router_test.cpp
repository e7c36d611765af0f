// The routes: which request gets which status, when the snapshot is read,
// the bearer token, and what /health calls healthy.
#include "api/router.h"

#include <string>

#include <gtest/gtest.h>

#include "api/exposition.h"
#include "api/summary.h"
#include "known_snapshot.h"

namespace api {
namespace {

struct RouteCase {
  const char* name;
  const char* method;
  const char* path;
  const char* authorization;
  const char* token;  // the server's; empty: none required
  int status;
  bool reads_snapshot;
};

class Route : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Route, StatusAndSnapshotUse) {
  const RouteCase& c = GetParam();
  Request request;
  request.method = c.method;
  request.path = c.path;
  request.authorization = c.authorization;
  int reads = 0;
  const Response r = route(request, c.token, [&reads] {
    ++reads;
    return known_snapshot();
  });
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(reads, c.reads_snapshot ? 1 : 0);
  const char* extra = c.status == 401   ? "WWW-Authenticate: Bearer realm=\"vornminer\"\r\n"
                      : c.status == 405 ? "Allow: GET\r\n"
                                        : "";
  if (c.status != 200 || std::string(c.path) != "/") {
    EXPECT_EQ(r.extra_headers, extra);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Router, Route,
    ::testing::Values(
        RouteCase{"metrics", "GET", "/metrics", "", "", 200, true},
        RouteCase{"summary", "GET", "/summary", "", "", 200, true},
        RouteCase{"health", "GET", "/health", "", "", 200, true},
        RouteCase{"unknown_path", "GET", "/metrics/", "", "", 404, false},
        RouteCase{"status", "GET", "/status", "", "", 200, true},
        RouteCase{"page", "GET", "/", "", "", 200, false},
        RouteCase{"page_needs_no_token", "GET", "/", "", "s3cret", 200, false},
        RouteCase{"page_data_needs_it", "GET", "/status", "", "s3cret", 401, false},
        RouteCase{"page_only_by_get", "POST", "/", "", "", 405, false},
        RouteCase{"page_has_one_path", "GET", "/index.html", "", "", 404, false},
        RouteCase{"case_matters", "GET", "/Metrics", "", "", 404, false},
        RouteCase{"post", "POST", "/metrics", "", "", 405, false},
        RouteCase{"head", "HEAD", "/metrics", "", "", 405, false},
        RouteCase{"lowercase_get", "get", "/metrics", "", "", 405, false},
        RouteCase{"post_unknown_path", "POST", "/nothing", "", "", 405, false},
        RouteCase{"token_missing", "GET", "/metrics", "", "s3cret", 401, false},
        RouteCase{"token_wrong", "GET", "/metrics", "Bearer s3creT", "s3cret", 401, false},
        RouteCase{"token_prefix", "GET", "/metrics", "Bearer s3cre", "s3cret", 401, false},
        RouteCase{"token_longer", "GET", "/metrics", "Bearer s3crets", "s3cret", 401, false},
        RouteCase{"token_other_scheme", "GET", "/metrics", "Basic s3cret", "s3cret", 401, false},
        RouteCase{"token_without_scheme", "GET", "/metrics", "s3cret", "s3cret", 401, false},
        RouteCase{"token_scheme_only", "GET", "/metrics", "Bearer ", "s3cret", 401, false},
        RouteCase{"token_right", "GET", "/metrics", "Bearer s3cret", "s3cret", 200, true},
        RouteCase{"token_scheme_any_case", "GET", "/summary", "bEARER  s3cret", "s3cret", 200, true},
        RouteCase{"token_checked_before_method", "POST", "/metrics", "", "s3cret", 401, false},
        RouteCase{"token_checked_before_path", "GET", "/nothing", "Bearer x", "s3cret", 401, false},
        RouteCase{"token_right_wrong_method", "DELETE", "/metrics", "Bearer s3cret", "s3cret", 405, false},
        RouteCase{"credentials_ignored_without_token", "GET", "/health", "Bearer x", "", 200, true}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

TEST(Router, BodiesAndContentTypesAreTheRenderers) {
  Request request;
  request.method = "GET";
  request.path = "/metrics";
  const SnapshotSource source = [] { return known_snapshot(); };
  Response r = route(request, "", source);
  EXPECT_EQ(r.content_type, "text/plain; version=0.0.4; charset=utf-8");
  EXPECT_EQ(r.body, render_metrics(known_snapshot()) + render_fleet_metrics(known_snapshot()));
  request.path = "/summary";
  r = route(request, "", source);
  EXPECT_EQ(r.content_type, "application/json");
  EXPECT_EQ(r.body, render_summary(known_snapshot()));
  request.path = "/health";
  EXPECT_EQ(route(request, "", source).body, "ok\n");
}

TEST(Router, Health) {
  const struct {
    const char* name;
    bool connected, has_job, paused;
    double age;
    bool ok;
    const char* reason;
  } cases[] = {
      {"healthy", true, true, false, 7.25, true, "ok"},
      {"young_job", true, true, false, 179.9, true, "ok"},
      {"job_at_limit", true, true, false, 180.0, false, "the current job is 180 s old"},
      {"old_job", true, true, false, 600.4, false, "the current job is 600 s old"},
      {"no_job", true, false, false, 0, false, "no job from the pool yet"},
      {"not_connected", false, true, false, 1, false, "not connected to a pool"},
      {"paused", true, true, true, 1, false, "paused"},
  };
  for (const auto& c : cases) {
    MetricsSnapshot s = known_snapshot();
    s.connected = c.connected;
    s.has_job = c.has_job;
    s.paused = c.paused;
    s.job_age_seconds = c.age;
    const Health h = health_of(s);
    EXPECT_EQ(h.ok, c.ok) << c.name;
    EXPECT_EQ(h.reason, c.reason) << c.name;

    Request request;
    request.method = "GET";
    request.path = "/health";
    const Response r = route(request, "", [&s] { return s; });
    EXPECT_EQ(r.status, c.ok ? 200 : 503) << c.name;
    EXPECT_EQ(r.body, std::string(c.reason) + "\n") << c.name;
  }
}

TEST(Router, TokenComparison) {
  const struct {
    const char* presented;
    const char* expected;
    bool match;
  } cases[] = {{"abc", "abc", true}, {"abd", "abc", false}, {"ab", "abc", false},
               {"abcd", "abc", false}, {"", "abc", false}, {"", "", true},
               {"Abc", "abc", false}};
  for (const auto& c : cases)
    EXPECT_EQ(token_matches(c.presented, c.expected), c.match) << c.presented << " vs " << c.expected;
  EXPECT_FALSE(token_matches(std::string_view("abc\0", 4), "abc")) << "a trailing NUL is a different token";
}

}  // namespace
}  // namespace api
