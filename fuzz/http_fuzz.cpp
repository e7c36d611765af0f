// libFuzzer target for the API's request-head reader: any bytes, read with
// the real limit and with a small one. A whole head must say where it ends
// within the input and the limit, read back the same from just those bytes,
// carry a path that starts with '/', and no shorter beginning of it may be
// refused; a refused input stays refused however it goes on. Responses to
// what was read are serialized with a Content-Length that matches the body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "api/http.h"

namespace {

void check(std::string_view data, size_t limit) {
  api::Request request;
  size_t used = 0;
  const api::ParseStatus status = api::parse_request(data, &request, &used, limit);
  if (status == api::ParseStatus::kIncomplete) return;
  if (status != api::ParseStatus::kComplete) {
    // More bytes never turn a refusal into a request.
    api::Request again;
    size_t again_used = 0;
    const std::string longer = std::string(data) + "\r\n\r\n";
    if (api::parse_request(longer, &again, &again_used, limit) == api::ParseStatus::kComplete) __builtin_trap();
    const int code = api::status_of(status);
    if (code < 400 || code > 599) __builtin_trap();
    return;
  }
  if (used == 0 || used > data.size() || used > limit) __builtin_trap();
  if (request.path.empty() || request.path[0] != '/' || request.method.empty()) __builtin_trap();
  if (request.minor_version != 0 && request.minor_version != 1) __builtin_trap();

  api::Request exact;
  size_t exact_used = 0;
  if (api::parse_request(data.substr(0, used), &exact, &exact_used, limit) != api::ParseStatus::kComplete ||
      exact_used != used || exact.path != request.path || exact.authorization != request.authorization ||
      exact.close != request.close)
    __builtin_trap();
  for (size_t cut : {used - 1, used / 2, size_t{1}}) {
    api::Request part;
    size_t part_used = 0;
    if (cut < used && api::parse_request(data.substr(0, cut), &part, &part_used, limit) != api::ParseStatus::kIncomplete)
      __builtin_trap();
  }

  api::Response response = api::text_response(200, request.path);
  const std::string bytes = api::serialize_response(response, request.close);
  const std::string length = "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  if (bytes.find(length) == std::string::npos || bytes.compare(bytes.size() - response.body.size(),
                                                               std::string::npos, response.body) != 0)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check(text, api::kMaxRequestHead);
  check(text, 64);
  return 0;
}
