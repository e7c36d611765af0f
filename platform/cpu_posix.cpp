// Logical CPU count from the scheduler's affinity mask, so a miner started
// under taskset or in a cgroup-limited container sizes itself to what it may use.
#include "platform/cpu.h"

#include <sched.h>
#include <unistd.h>

namespace platform {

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

}  // namespace platform
