// The mining.submit line: a found share as the pool wants it, and the JSON
// string escaping every line the client builds uses.
#pragma once

#include <cstddef>
#include <mutex>

#include "mining/found_share.h"

namespace stratum {

// Held around the network write of one submission.
extern std::mutex g_wlock;

// Sends one complete line on the live connection; 1 when every byte went out.
using LineWriter = int (*)(const char* line);

// Formats a found share as a mining.submit line (id 100) and writes it with
// write_line under g_wlock. The write's result is not used: a failed
// connection shows up in the message reader. Session thread only.
void submit_found(const mining::FoundShare& share, LineWriter write_line);

// Writes text as the inside of a JSON string (quote, backslash and control
// characters escaped) into out (size bytes, always terminated). Ordinary
// texts come out unchanged. Returns the length written.
size_t json_escape(const char* text, char* out, size_t size);

}  // namespace stratum
