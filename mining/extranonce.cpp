#include "mining/extranonce.h"

#include <cstring>

namespace mining {

std::atomic<uint32_t> g_en1b{0};
std::atomic<int32_t> g_en2_len{4};

void store_en1b(const uint8_t en1[4]) {
  uint32_t v;
  std::memcpy(&v, en1, 4);
  g_en1b.store(v, std::memory_order_relaxed);
}

void load_en1b(uint8_t en1[4]) {
  const uint32_t v = g_en1b.load(std::memory_order_relaxed);
  std::memcpy(en1, &v, 4);
}

}  // namespace mining
