// The mining.submit line: a found share as the pool wants it, and the JSON
// string escaping every line the client builds uses.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "mining/found_share.h"
#include "stratum/connection.h"

namespace stratum {

// Sends one complete line on the live connection.
using LineWriter = std::function<NetEnd(const char* line)>;

// The mining.submit line for a share, with request id `id`.
std::string submit_line(const mining::FoundShare& share, int64_t id);

// Takes the next submit id, records the share as waiting for its reply in
// g_submits, and writes its line with write_line. Returns how the write
// ended. Session thread only: it is the only writer of the live connection
// (the handshake's writes end before the session starts).
NetEnd submit_found(const mining::FoundShare& share, const LineWriter& write_line);

// Writes text as the inside of a JSON string (quote, backslash and control
// characters escaped) into out (size bytes, always terminated). Ordinary
// texts come out unchanged. Returns the length written.
size_t json_escape(const char* text, char* out, size_t size);

// The same, appended to a string.
void json_escape_append(std::string& out, const char* text);

}  // namespace stratum
