#include "stratum/reconnect.h"

#include <atomic>
#include <mutex>

namespace stratum {

namespace {

std::mutex g_reconnect_lock;  // the reader and the session thread, briefly
std::optional<ReconnectRequest> g_request;
std::atomic<bool> g_requested{false};  // polled by the session every 20 ms

}  // namespace

void request_reconnect(const ReconnectRequest& request) {
  std::lock_guard<std::mutex> guard(g_reconnect_lock);
  g_request = request;
  g_requested.store(true, std::memory_order_release);
}

bool reconnect_requested() { return g_requested.load(std::memory_order_acquire); }

std::optional<ReconnectRequest> take_reconnect_request() {
  std::lock_guard<std::mutex> guard(g_reconnect_lock);
  g_requested.store(false, std::memory_order_relaxed);
  std::optional<ReconnectRequest> out = g_request;
  g_request.reset();
  return out;
}

}  // namespace stratum
