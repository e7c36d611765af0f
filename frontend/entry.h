// The program's entry: first pass (help, version, probes), second pass (run
// options), then the benchmark, the setup wizard or the mining launch.
#pragma once

namespace frontend {

int run_main(int argc, char** argv);

}  // namespace frontend
