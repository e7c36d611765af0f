// Reading request heads: what is accepted, what is refused and with which
// status, where a head ends, and the response bytes.
#include "api/http.h"

#include <string>

#include <gtest/gtest.h>

namespace api {
namespace {

struct HeadCase {
  const char* name;
  std::string bytes;
  ParseStatus status;
};

class ParseHead : public ::testing::TestWithParam<HeadCase> {};

TEST_P(ParseHead, Status) {
  Request r;
  size_t used = 0;
  EXPECT_EQ(parse_request(GetParam().bytes, &r, &used), GetParam().status);
}

const std::string kLongTarget(kMaxRequestHead, 'a');

INSTANTIATE_TEST_SUITE_P(
    Http, ParseHead,
    ::testing::Values(
        HeadCase{"minimal", "GET / HTTP/1.1\r\n\r\n", ParseStatus::kComplete},
        HeadCase{"bare_line_feeds", "GET /metrics HTTP/1.0\nHost: x\n\n", ParseStatus::kComplete},
        HeadCase{"empty_lines_first", "\r\n\nGET / HTTP/1.1\r\n\r\n", ParseStatus::kComplete},
        HeadCase{"zero_content_length", "GET / HTTP/1.1\r\nContent-Length: 000\r\n\r\n", ParseStatus::kComplete},
        HeadCase{"empty", "", ParseStatus::kIncomplete},
        HeadCase{"method_only", "GE", ParseStatus::kIncomplete},
        HeadCase{"no_blank_line_yet", "GET / HTTP/1.1\r\nHost: x\r\n", ParseStatus::kIncomplete},
        HeadCase{"half_a_field", "GET / HTTP/1.1\r\nHo", ParseStatus::kIncomplete},
        HeadCase{"garbage_first_byte", std::string("\x16\x03\x01\x02", 4), ParseStatus::kBadRequest},
        HeadCase{"nul_in_line", std::string("GET /\0", 6), ParseStatus::kBadRequest},
        HeadCase{"tls_hello_like", std::string("\x16\x03\x01\x00\xa5\x01\x00\x00", 8), ParseStatus::kBadRequest},
        HeadCase{"lowercase_version", "GET / http/1.1\r\n\r\n", ParseStatus::kBadRequest},
        HeadCase{"two_blanks", "GET  / HTTP/1.1\r\n\r\n", ParseStatus::kBadRequest},
        HeadCase{"no_target", "GET HTTP/1.1\r\n\r\n", ParseStatus::kBadRequest},
        HeadCase{"asterisk_target", "GET * HTTP/1.1\r\n\r\n", ParseStatus::kBadRequest},
        HeadCase{"scheme_without_slashes", "GET http:x HTTP/1.1\r\n\r\n", ParseStatus::kBadRequest},
        HeadCase{"cr_inside_line", "GET /a\rb HTTP/1.1\r\n\r\n", ParseStatus::kBadRequest},
        HeadCase{"field_without_colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", ParseStatus::kBadRequest},
        HeadCase{"folded_field", "GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n", ParseStatus::kBadRequest},
        HeadCase{"blank_before_colon", "GET / HTTP/1.1\r\nHost : x\r\n\r\n", ParseStatus::kBadRequest},
        HeadCase{"control_in_value", "GET / HTTP/1.1\r\nA: b\x01\r\n\r\n", ParseStatus::kBadRequest},
        HeadCase{"two_authorizations", "GET / HTTP/1.1\r\nAuthorization: a\r\nauthorization: b\r\n\r\n",
                 ParseStatus::kBadRequest},
        HeadCase{"bad_content_length", "GET / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", ParseStatus::kBadRequest},
        HeadCase{"body", "GET / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", ParseStatus::kBodyNotAllowed},
        HeadCase{"chunked_body", "GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", ParseStatus::kBodyNotAllowed},
        HeadCase{"http2", "GET / HTTP/2.0\r\n\r\n", ParseStatus::kBadVersion},
        HeadCase{"http_1_2", "GET / HTTP/1.2\r\n\r\n", ParseStatus::kBadVersion},
        HeadCase{"request_line_too_long", "GET /" + kLongTarget, ParseStatus::kUriTooLong},
        HeadCase{"request_line_ends_past_limit", "GET /" + kLongTarget + " HTTP/1.1\r\n\r\n", ParseStatus::kUriTooLong},
        HeadCase{"fields_too_long", "GET / HTTP/1.1\r\nX: " + kLongTarget, ParseStatus::kHeadTooLarge},
        HeadCase{"head_ends_past_limit", "GET / HTTP/1.1\r\nX: " + kLongTarget + "\r\n\r\n",
                 ParseStatus::kHeadTooLarge}),
    [](const ::testing::TestParamInfo<HeadCase>& info) { return std::string(info.param.name); });

TEST(Http, HeadAtTheLimitIsAcceptedOneByteMoreIsNot) {
  const std::string start = "GET / HTTP/1.1\r\nX: ";
  const std::string fill(kMaxRequestHead - start.size() - 4, 'v');
  Request r;
  size_t used = 0;
  EXPECT_EQ(parse_request(start + fill + "\r\n\r\n", &r, &used), ParseStatus::kComplete);
  EXPECT_EQ(used, kMaxRequestHead);
  EXPECT_EQ(parse_request(start + fill + "v\r\n\r\n", &r, &used), ParseStatus::kHeadTooLarge);
}

TEST(Http, FieldsThatMatterAreRead) {
  Request r;
  size_t used = 0;
  const std::string head =
      "GET /metrics?x=1 HTTP/1.1\r\nHost: a\r\nauthorization:   Bearer abc  \r\nCONNECTION: Keep-Alive, Close\r\n\r\n";
  ASSERT_EQ(parse_request(head + "GET /next", &r, &used), ParseStatus::kComplete);
  EXPECT_EQ(used, head.size()) << "the next request starts right after the blank line";
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.path, "/metrics");
  EXPECT_EQ(r.minor_version, 1);
  EXPECT_EQ(r.authorization, "Bearer abc");
  EXPECT_TRUE(r.close);
}

TEST(Http, PathComesFromEitherTargetForm) {
  const struct {
    const char* target;
    const char* path;
  } cases[] = {{"/metrics", "/metrics"},           {"/metrics?a=b", "/metrics"},
               {"/?x", "/"},                       {"http://127.0.0.1:4068/summary", "/summary"},
               {"HTTP://h/health?x=1", "/health"}, {"https://h", "/"}};
  for (const auto& c : cases) {
    Request r;
    size_t used = 0;
    ASSERT_EQ(parse_request(std::string("GET ") + c.target + " HTTP/1.1\r\n\r\n", &r, &used),
              ParseStatus::kComplete)
        << c.target;
    EXPECT_EQ(r.path, c.path) << c.target;
  }
}

TEST(Http, ConnectionPersistenceFollowsTheVersion) {
  const struct {
    const char* head;
    bool close;
  } cases[] = {
      {"GET / HTTP/1.1\r\n\r\n", false},
      {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", true},
      {"GET / HTTP/1.0\r\n\r\n", true},
      {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", false},
  };
  for (const auto& c : cases) {
    Request r;
    size_t used = 0;
    ASSERT_EQ(parse_request(c.head, &r, &used), ParseStatus::kComplete) << c.head;
    EXPECT_EQ(r.close, c.close) << c.head;
  }
}

TEST(Http, FailuresMapToTheirStatusCodes) {
  const struct {
    ParseStatus status;
    int code;
  } cases[] = {{ParseStatus::kBadRequest, 400}, {ParseStatus::kUriTooLong, 414},
               {ParseStatus::kHeadTooLarge, 431}, {ParseStatus::kBodyNotAllowed, 413},
               {ParseStatus::kBadVersion, 505}};
  for (const auto& c : cases) EXPECT_EQ(status_of(c.status), c.code);
}

TEST(Http, ResponseBytes) {
  Response r = text_response(404, "no");
  r.extra_headers = "Allow: GET\r\n";
  EXPECT_EQ(serialize_response(r, false),
            "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 3\r\n"
            "Cache-Control: no-store\r\nConnection: keep-alive\r\nAllow: GET\r\n\r\nno\n");
  EXPECT_EQ(serialize_response(text_response(200, ""), true),
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 1\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\n\r\n\n");
}

}  // namespace
}  // namespace api
