#include "mining/extranonce.h"

#include <mutex>

namespace mining {

namespace {

// Taken only for these two copies (a few dozen bytes); never while another
// lock is held.
std::mutex g_extranonce_lock;
Extranonce g_extranonce;

}  // namespace

void set_extranonce(const Extranonce& value) {
  std::lock_guard<std::mutex> guard(g_extranonce_lock);
  g_extranonce = value;
}

Extranonce current_extranonce() {
  std::lock_guard<std::mutex> guard(g_extranonce_lock);
  return g_extranonce;
}

}  // namespace mining
