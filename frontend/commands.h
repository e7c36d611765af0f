// The first pass over the command line: help, version and the probe commands.
#pragma once

namespace frontend {

// Runs the first help, version or probe command on the line (left to right;
// at each argument the table order decides) and stores its exit status in
// *status. Returns false when the line holds none.
bool run_first_command(int argc, char** argv, int* status);

// Whether arg names a command of the first pass; *needs_value tells whether
// it takes a value.
bool is_first_pass_command(const char* arg, bool* needs_value);

}  // namespace frontend
