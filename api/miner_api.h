// The TCP API of the cgminer family, which fleet managers and exporters
// read on port 4028: one request per connection, either JSON
// ({"command":"summary"}, several report commands joined with '+') or the
// plain form ("summary", "command|parameter"); the answer is a STATUS
// section and the command's section, in JSON for a JSON request and in the
// protocol's text form otherwise, ended by a NUL byte. Read-only: every
// command that would change the miner is answered "access denied". A pure
// function of the request and the snapshot, for the API thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "api/router.h"
#include "api/snapshot.h"

namespace api {

// The protocol's usual port.
inline constexpr int kMinerApiPort = 4028;
// The API version the answers follow.
inline constexpr const char* kMinerApiVersion = "3.7";

// The reply to one whole request, its ending NUL included. `now_unix` is
// the "When" of the STATUS section; `snapshot` is read only when a command
// needs figures.
std::string answer_miner_request(std::string_view request, const SnapshotSource& snapshot, int64_t now_unix);

// The STATUS section's Description: "vornminer <version>".
std::string miner_api_description();

// Whether `received` holds a whole request: a JSON object once its braces
// close (or as soon as it cannot be one), a plain request as soon as
// anything but blanks arrived (the protocol's clients send one string and
// wait for the answer).
bool miner_request_complete(std::string_view received);

}  // namespace api
