// Probe commands of the mining core. Each prints deterministic lines on
// standard output (complaints on standard error) and returns the exit status.
// They run on the main thread, before any worker exists.
#pragma once

namespace mining {

// Targets and difficulty.
int run_diff_target(const char* difficulty);
int run_compact_test(const char* unused);
int run_target_test(const char* unused);

// Hashing engines.
int run_selftest(const char* unused);
int run_test_hex(const char* hex);
int run_test_dsha(const char* hex);
int run_test_hexfile(const char* path);
int run_test_dshafile(const char* path);
int run_header_test(const char* unused);

// Job, header and worker rules.
int run_engine_check(const char* unused);
int run_nonce_test(const char* unused);

// Every scanning kernel this CPU runs against the reference engine.
int run_kernel_check(const char* unused);

}  // namespace mining
