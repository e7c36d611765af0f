// Thread placement. Called by a worker thread on itself.
#pragma once

namespace platform {

// Restricts the calling thread to logical CPU `cpu`. Returns false when the
// system refuses (the thread then keeps running wherever it was allowed to).
bool pin_current_thread(int cpu);

}  // namespace platform
