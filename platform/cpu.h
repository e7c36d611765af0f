// Processor facts the miner sizes itself by. Safe to call from any thread.
#pragma once

namespace platform {

// Number of logical CPUs this process may run on; never less than 1.
int logical_cpu_count();

}  // namespace platform
