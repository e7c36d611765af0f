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

// HOST:PORT (or HOST alone, for port 4028) of the miner API of the cgminer
// family; empty: none. Written by the front end before any thread starts.
extern std::string g_miner_listen;

// Splits HOST:PORT at its last colon (brackets around HOST removed) into an
// IP address literal and a port 0..65535 (0: any free port). False when the
// text is not of that form.
bool parse_listen_address(const std::string& text, std::string* host, int* port);

// The miner API's address: HOST:PORT, or HOST alone for the protocol's
// port 4028, HOST an IP address literal.
bool parse_miner_listen_address(const std::string& text, std::string* host, int* port);

// With g_listen or g_miner_listen set: checks them, listens there and
// starts the API threads (one per listener), which serve until the process
// ends. 1 on success or when both are empty; 0 after saying why on
// standard error.
int start_api();

}  // namespace api
