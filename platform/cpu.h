// Processor facts the miner sizes itself by. Safe to call from any thread.
#pragma once

#include <vector>

namespace platform {

// Number of logical CPUs this process may run on; never less than 1.
int logical_cpu_count();

// The system's numbers of the logical CPUs this process may run on, in
// ascending order (the process's affinity set, as the main thread has it);
// empty when the system does not say. On Windows the set lies in the
// process's processor group, at most 64 processors.
std::vector<int> allowed_cpus();

// The CPU at `index` of allowed_cpus(), counted from 0 and wrapping round the
// set; -1 for a negative index or an empty set.
int allowed_cpu(int index);
// The operating system's name as monitoring tools show it ("Linux", "Windows").
const char* system_name();

#if defined(__aarch64__)
// The 64-bit ARM extensions the scanning kernels use that this CPU offers, as
// the operating system reports them (on Linux the AT_HWCAP word of the
// auxiliary vector). All false where the system has no way to tell.
struct Aarch64Features {
  bool asimd = false;  // Advanced SIMD (NEON)
  bool sha2 = false;   // the SHA-256 instructions of the Cryptographic Extension
};
Aarch64Features aarch64_features();
#endif

}  // namespace platform
