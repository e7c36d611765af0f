// The pick from the process's CPU set, which needs no system call of its own;
// the set itself is the system's (cpu_posix.cpp, cpu_win32.cpp).
#include <cstddef>
#include <vector>

#include "platform/cpu.h"

namespace platform {

int allowed_cpu(int index) {
  if (index < 0) return -1;
  const std::vector<int> cpus = allowed_cpus();
  if (cpus.empty()) return -1;
  return cpus[static_cast<size_t>(index) % cpus.size()];
}

}  // namespace platform
