// The monitoring API as the launch sees it: its two settings and the call
// that starts it. Off unless --api (or the configuration file's api key)
// names an address.
#pragma once

#include <string>

namespace api {

// HOST:PORT to listen on (HOST an IP address; [v6]:PORT also accepted);
// empty: no API. Written by the front end before any thread starts.
extern std::string g_listen;
// The bearer token every request must carry; empty: none. Required for an
// address that is not loopback. Written by the front end before any thread
// starts; never printed.
extern std::string g_token;

// Splits HOST:PORT at its last colon (brackets around HOST removed) into an
// IP address literal and a port 0..65535 (0: any free port). False when the
// text is not of that form.
bool parse_listen_address(const std::string& text, std::string* host, int* port);

// With g_listen set: checks it, listens there and starts the API thread,
// which serves until the process ends. 1 on success or when g_listen is
// empty; 0 after saying why on standard error.
int start_api();

}  // namespace api
