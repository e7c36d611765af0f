// Probe commands of the mining core. Each prints deterministic lines on
// standard output (complaints on standard error) and returns the exit status.
// They run on the main thread, before any worker exists.
#pragma once

#include <cstddef>

#include "mining/engine.h"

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
// One input line of --header-test (NUL-terminated, modified in place): blanks
// dropped, anything but 160 hex digits skipped; otherwise the engine's digest
// and the reference digest printed and *count incremented. 0 to go on, or the
// exit status after printing why the engines failed.
int header_test_line(HashEngine& engine, HashEngine::Kind fast_kind, char* line, size_t* count);

// Job, header and worker rules.
int run_engine_check(const char* unused);
int run_nonce_test(const char* unused);

// Every scanning kernel this CPU runs against the reference engine.
int run_kernel_check(const char* unused);

}  // namespace mining
