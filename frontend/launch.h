// Starting the work the command line or the wizard asked for.
#pragma once

#include "frontend/options.h"

namespace frontend {

// Checks that --url and --worker were given (status 2 with the usage hint
// when not), then mines until a stop is requested.
int launch_from_command_line(const RunOptions& options);

// Starts the monitoring API when one was asked for (status 2 when it cannot
// be), then mines with the settings in place until a stop is requested and
// ends the process with status 0. Used by the command line and the wizard.
[[noreturn]] void launch(int threads, double difficulty);

// The hashing benchmark on the configured threads and engine.
int run_benchmark_command(const RunOptions& options);

// The interactive setup wizard.
int run_wizard_command(const RunOptions& options);

}  // namespace frontend
