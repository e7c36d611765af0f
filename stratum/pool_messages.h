// What the pool's lines do to the shared state: a mining.notify publishes a
// job, mining.set_difficulty a share target, mining.set_extranonce a new
// extranonce, and a line without a method is the pool's verdict on a share.
// Message-reader thread (and the unit tests, which feed lines directly).
#pragma once

namespace stratum {

// Handles one line the pool sent on the live connection. `over` marks a line
// that was cut at the reader's limit; such a line is reported and dropped.
void handle_pool_line(const char* line, int len, int over);

}  // namespace stratum
