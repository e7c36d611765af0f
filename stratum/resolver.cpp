// Lookups on threads of their own (see resolver.h). The record of one lookup
// is shared by its thread and every caller waiting for it; whoever lets go of
// it last frees it, so a caller that gave up leaves nothing dangling.
#include "stratum/resolver.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>

#include "platform/clock.h"
#include "platform/threads.h"

namespace stratum {

namespace {

struct Lookup {
  std::mutex lock;
  std::condition_variable answered;
  bool done = false;  // under `lock`; the two fields below are final once it is set
  std::vector<platform::NetAddress> addresses;
  std::string error;
};

using LookupKey = std::tuple<BlockingResolver, std::string, int>;

// The lookups whose thread is still running, by resolver, name and port. A
// thread takes its own entry out before it publishes the answer, so a caller
// that finds an entry is sure to be woken. Never destroyed: an abandoned
// lookup may still end while the process runs its exit handlers.
struct RunningLookups {
  std::mutex lock;
  std::map<LookupKey, std::shared_ptr<Lookup>> by_key;
};
RunningLookups& running() {
  static RunningLookups* const table = new RunningLookups;
  return *table;
}

void run_lookup(LookupKey key, std::shared_ptr<Lookup> lookup) {
  std::string error;
  std::vector<platform::NetAddress> addresses = std::get<0>(key)(std::get<1>(key).c_str(), std::get<2>(key), &error);
  {
    RunningLookups& table = running();
    std::lock_guard<std::mutex> guard(table.lock);
    const auto it = table.by_key.find(key);
    if (it != table.by_key.end() && it->second == lookup) table.by_key.erase(it);
  }
  {
    std::lock_guard<std::mutex> guard(lookup->lock);
    lookup->addresses = std::move(addresses);
    lookup->error = std::move(error);
    lookup->done = true;
  }
  lookup->answered.notify_all();
}

// The running lookup of `key`, or a new one with its thread started; null
// when no thread can be made (*error says why).
std::shared_ptr<Lookup> join_or_start(const LookupKey& key, std::string* error) {
  RunningLookups& table = running();
  std::lock_guard<std::mutex> guard(table.lock);
  const auto it = table.by_key.find(key);
  if (it != table.by_key.end()) return it->second;
  auto lookup = std::make_shared<Lookup>();
  // A lookup of an address literal ends at once, often before its creator
  // could detach it: the thread is detached from its birth.
  if (!platform::start_detached([key, lookup] { run_lookup(key, lookup); })) {
    *error = "cannot start the lookup: no thread";
    return nullptr;
  }
  table.by_key.emplace(key, lookup);
  return lookup;
}

}  // namespace

LookupEnd resolve_within(const char* host, int port, const std::atomic<int32_t>& stop, int timeout_ms,
                         std::vector<platform::NetAddress>* addresses, std::string* error,
                         BlockingResolver resolver) {
  std::string unused;
  if (!error) error = &unused;
  addresses->clear();
  error->clear();
  if (stop.load(std::memory_order_relaxed)) return LookupEnd::kStopped;
  const std::shared_ptr<Lookup> lookup = join_or_start(LookupKey{resolver, host, port}, error);
  if (!lookup) return LookupEnd::kFailed;

  const int64_t deadline = platform::steady_ms() + (timeout_ms > 0 ? timeout_ms : 0);
  std::unique_lock<std::mutex> held(lookup->lock);
  while (!lookup->done) {
    // Relaxed is enough: the flag carries no data, and a stop seen one step
    // late costs one more step.
    if (stop.load(std::memory_order_relaxed)) return LookupEnd::kStopped;
    const int64_t left = deadline - platform::steady_ms();
    if (left <= 0) {
      *error = "no answer within " + std::to_string(timeout_ms / 1000) + " s";
      return LookupEnd::kTimedOut;
    }
    lookup->answered.wait_for(held, std::chrono::milliseconds(left < kLookupStepMs ? left : kLookupStepMs));
  }
  *addresses = lookup->addresses;
  if (!addresses->empty()) return LookupEnd::kResolved;
  *error = lookup->error.empty() ? "no address" : lookup->error;
  return LookupEnd::kFailed;
}

}  // namespace stratum
