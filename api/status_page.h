// The status page at GET /: one self-contained HTML document (its style and
// script inline, nothing fetched from elsewhere) that asks GET /status for
// its figures every few seconds and draws them. It carries no data itself,
// so it is served without the token; the script asks for the token once a
// data request is refused, keeps it for the tab (sessionStorage) and sends
// it as the bearer header, never in a URL.
#pragma once

#include <string>

namespace api {

// How often the page asks for new figures, in milliseconds.
inline constexpr int kPageRefreshMs = 2000;

// The document.
const std::string& status_page();
// The Content-Security-Policy it is served with: nothing but its own inline
// style and script (by their SHA-256) and requests to this server.
const std::string& status_page_policy();

}  // namespace api
