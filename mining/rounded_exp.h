// e^x rounded correctly to the nearest double (ties cannot occur for a
// transcendental result), the same on every build: the C libraries' exp
// functions differ from each other in the last bit for some inputs. For the
// target probes, whose printed difficulties outside tools compare between
// builds. Pure; called from any thread.
#pragma once

namespace mining {

// e^x: NaN for NaN, +inf above the double range (and for +inf), 0 below the
// subnormal range (and for -inf); subnormal results are rounded correctly too.
double rounded_exp(double x);

}  // namespace mining
