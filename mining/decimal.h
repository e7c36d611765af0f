// Numbers written as text (options, the probes' arguments, a pool's JSON
// numbers), read by the program itself so that every build reads the same
// text as the same double: C runtimes differ on the forms they accept and on
// the last bit of what they return. Pure functions; called from any thread.
#pragma once

namespace mining {

// The longest prefix of `text` that is a number, as the C library's strtod
// reads it in the "C" locale: leading white space, an optional sign, then
//   - decimal digits with an optional point and an optional exponent (e or
//     E, an optional sign, digits), rounded correctly to the nearest double
//     (ties to even), beyond the largest finite double to infinity;
//   - a hexadecimal float (0x or 0X, hex digits with an optional point, an
//     optional binary exponent p or P), rounded the same way;
//   - inf or infinity, nan or nan(letters, digits, underscores), in any case.
// *end, when end is not null, is set to the first character after the number,
// or to text when there is none (the result is then 0).
double read_decimal(const char* text, const char** end = nullptr);

}  // namespace mining
