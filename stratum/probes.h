// Probe commands of the Stratum client. Each returns the process exit status.
#pragma once

namespace stratum {

// --json-fuzz-file PATH: feeds every case of a corpus (a 4-byte little-endian
// length, then that many bytes, repeated) through json_parse and
// parse_notify_json. Reports on standard error; 1 when the file cannot be
// opened, otherwise 0.
int run_json_fuzz_file(const char* path);

}  // namespace stratum
