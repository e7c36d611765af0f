// Logical CPU count from the scheduler's affinity mask, so a miner started
// under taskset or in a cgroup-limited container sizes itself to what it may
// use; on 64-bit ARM the instruction-set extensions from the hardware
// capabilities the kernel passes to every process.
#include "platform/cpu.h"

#include <sched.h>
#include <unistd.h>

#include <vector>

#if defined(__aarch64__) && defined(__linux__)
#include <sys/auxv.h>  // getauxval, AT_HWCAP and the HWCAP_* bits
#endif

namespace platform {

const char* system_name() { return "Linux"; }

int logical_cpu_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

// The process id names the main thread, which never pins itself, so a worker
// that already pinned itself does not shrink the set the next one is given.
std::vector<int> allowed_cpus() {
  std::vector<int> cpus;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(getpid(), sizeof(set), &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  return cpus;
}

#if defined(__aarch64__)
Aarch64Features aarch64_features() {
  Aarch64Features f;
#if defined(__linux__)
  const unsigned long hwcap = getauxval(AT_HWCAP);
  f.asimd = (hwcap & HWCAP_ASIMD) != 0;
  f.sha2 = (hwcap & HWCAP_SHA2) != 0;
#endif
  return f;
}
#endif

}  // namespace platform
