// Logical CPU count on Windows: the processors of every processor group, or
// fewer when the process was started restricted to some of them (start
// /affinity), so the miner sizes itself to what it may use.
#include "platform/cpu.h"

#include <windows.h>

#include <bitset>
#include <vector>

namespace platform {

const char* system_name() { return "Windows"; }

int logical_cpu_count() {
  DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  if (count == 0) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    count = info.dwNumberOfProcessors;
  }
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) && process_mask != 0 &&
      process_mask != system_mask) {
    const size_t allowed = std::bitset<sizeof(DWORD_PTR) * 8>(process_mask).count();
    if (allowed < count) count = static_cast<DWORD>(allowed);
  }
  return count > 0 ? static_cast<int>(count) : 1;
}

// The process mask covers the processors of the process's group; thread
// pinning picks from it, so pinned workers stay inside that one group.
std::vector<int> allowed_cpus() {
  std::vector<int> cpus;
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask)) return cpus;
  for (int cpu = 0; cpu < static_cast<int>(sizeof(DWORD_PTR) * 8); ++cpu)
    if ((process_mask >> cpu) & 1) cpus.push_back(cpu);
  return cpus;
}

}  // namespace platform
