#include "platform/threads.h"

#include <windows.h>

namespace platform {

// An affinity mask covers the 64 processors of one group; a processor beyond
// them maps onto the group's bits, as the mask's width allows.
bool pin_current_thread(int cpu) {
  if (cpu < 0) return false;
  const DWORD_PTR mask = DWORD_PTR{1} << (cpu % (sizeof(DWORD_PTR) * 8));
  return SetThreadAffinityMask(GetCurrentThread(), mask) != 0;
}

}  // namespace platform
