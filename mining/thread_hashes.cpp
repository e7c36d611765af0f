#include "mining/thread_hashes.h"

namespace mining {

ThreadHashes g_thread_hashes[kMaxWorkerThreads];
std::atomic<int32_t> g_running_threads{0};

}  // namespace mining
