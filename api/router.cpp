#include "api/router.h"

#include <cstdio>

#include "api/exposition.h"
#include "api/status_page.h"
#include "api/summary.h"
#include "platform/clock.h"

namespace api {

namespace {

// The credentials of an "Authorization: Bearer <token>" value (the scheme
// name in any letter case); empty when the value is not of that form.
std::string_view bearer_credentials(std::string_view value) {
  constexpr std::string_view kScheme = "bearer";
  if (value.size() <= kScheme.size() || !equals_nocase(value.substr(0, kScheme.size()), kScheme)) return {};
  std::string_view rest = value.substr(kScheme.size());
  if (rest.front() != ' ') return {};
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  return rest;
}

}  // namespace

Health health_of(const MetricsSnapshot& s) {
  if (!s.connected) return {false, "not connected to a pool"};
  if (!s.has_job) return {false, "no job from the pool yet"};
  if (!(s.job_age_seconds < kMaxHealthyJobAgeSeconds)) {
    char text[96];
    std::snprintf(text, sizeof text, "the current job is %.0f s old", s.job_age_seconds);
    return {false, text};
  }
  if (s.paused) return {false, "paused"};
  return {true, "ok"};
}

bool token_matches(std::string_view presented, std::string_view expected) {
  unsigned diff = presented.size() == expected.size() ? 0u : 1u;
  for (size_t i = 0; i < expected.size(); ++i) {
    const unsigned char p = i < presented.size() ? static_cast<unsigned char>(presented[i]) : 0;
    diff |= p ^ static_cast<unsigned char>(expected[i]);
  }
  return diff == 0;
}

Response route(const Request& request, std::string_view token, const SnapshotSource& snapshot) {
  if (request.path == "/" && request.method == "GET") {
    Response r;
    r.content_type = "text/html; charset=utf-8";
    r.body = status_page();
    r.extra_headers = "Content-Security-Policy: " + status_page_policy() +
                      "\r\nX-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n";
    return r;
  }
  if (!token.empty()) {
    const std::string_view given = bearer_credentials(request.authorization);
    if (given.empty() || !token_matches(given, token)) {
      Response r = text_response(401, "a bearer token is required");
      r.extra_headers = "WWW-Authenticate: Bearer realm=\"vornminer\"\r\n";
      return r;
    }
  }
  if (request.method != "GET") {
    Response r = text_response(405, "only GET is served");
    r.extra_headers = "Allow: GET\r\n";
    return r;
  }
  if (request.path == "/metrics") {
    Response r;
    r.content_type = kExpositionContentType;
    const MetricsSnapshot s = snapshot();
    r.body = render_metrics(s) + render_fleet_metrics(s);
    return r;
  }
  if (request.path == "/summary") {
    Response r;
    r.content_type = "application/json";
    r.body = render_summary(snapshot());
    return r;
  }
  if (request.path == "/status") {
    Response r;
    r.content_type = "application/json";
    r.body = render_status(snapshot(), platform::now_seconds());
    return r;
  }
  if (request.path == "/health") {
    const Health h = health_of(snapshot());
    return text_response(h.ok ? 200 : 503, h.reason);
  }
  return text_response(404, "not found; the API serves /, /metrics, /summary, /status and /health");
}

}  // namespace api
