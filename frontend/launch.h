// Starting the work the command line or the wizard asked for.
#pragma once

#include <string>

#include "frontend/options.h"

namespace frontend {

// The file that receives a copy of every standard-error line while mining
// (--log-file, the log_file key); empty: none. Written before any thread
// starts.
extern std::string g_log_file;

// Checks that --url and --worker were given (status 2 with the usage hint
// when not), then mines until a stop is requested.
int launch_from_command_line(const RunOptions& options);

// Starts the log file's copy and the monitoring APIs when they were asked
// for (status 2 when one cannot be), then mines with the settings in place until a stop is requested and
// ends the process with status 0. Used by the command line and the wizard.
[[noreturn]] void launch(int threads, double difficulty);

// The hashing benchmark on the configured threads and engine.
int run_benchmark_command(const RunOptions& options);

// The interactive setup wizard.
int run_wizard_command(const RunOptions& options);

}  // namespace frontend
