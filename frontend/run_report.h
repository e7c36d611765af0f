// What an operator sees around a run: a start-up banner saying what will be
// mined how and where, a warning for a mistyped wallet address, and a summary
// when the run ends. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace frontend {

// "35.20 MH/s": a hash rate in the largest unit that keeps it at or above 1.
std::string human_rate(double hashes_per_second);

// "1h 02m 03s", "4m 05s", "7s".
std::string human_duration(int64_t seconds);

// The engine line of the banner, e.g. "engine: fast (kernel shani)",
// "engine: ref (reference; --engine fast for the fast kernels)".
std::string engine_line();

// The banner: version, engine and kernel, threads, CPU features, the
// servers with TLS or not. Standard error, "[start]" lines.
void print_banner(int threads);

// When the part of the worker name before its first "." looks like one of
// the coin's addresses (vrc1... or tvrc1...) but fails the offline check, a
// warning with the reason; likewise when it is an address of another coin
// (Bitcoin, Litecoin). Mining still starts: pools may use account names.
void warn_about_wallet(const char* worker);

// The end-of-run line: run time, the share counts, the shares dropped and
// the submits forgotten (each only when there were any), blocks, the
// average hash rate. Standard error.
void print_summary(int64_t run_ms);

}  // namespace frontend
