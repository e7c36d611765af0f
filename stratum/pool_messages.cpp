#include "stratum/pool_messages.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "mining/extranonce.h"
#include "mining/hex.h"
#include "mining/state.h"
#include "mining/targets.h"
#include "stratum/job_parser.h"
#include "stratum/json_number.h"
#include "stratum/json_reader.h"

namespace stratum {

namespace {

using mining::G;

unsigned long long share_top_limb() {
  std::lock_guard<std::mutex> guard(G.lock);
  return G.share_target.limb[3];
}

void handle_notify(const JsonValue* root) {
  mining::Job job;
  if (!parse_notify_tree(root, job)) {
    std::fprintf(stderr, "[job] malformed/invalid notify, skipped\n");
    return;
  }
  {
    std::lock_guard<std::mutex> guard(G.lock);
    G.job = job;
  }
  G.job_gen.fetch_add(1, std::memory_order_release);
  G.has_job.exchange(1);
  mining::u256 net;
  mining::target_from_compact(net, job.nbits);
  std::fprintf(stderr, "[job] id=%s nbranch=%d bits=%08x net-target top-limb=%016llx share-target top-limb=%016llx\n",
               job.job_id, job.merkle_count, job.nbits, static_cast<unsigned long long>(net.limb[3]),
               share_top_limb());
}

void handle_set_difficulty(const JsonValue* root) {
  const JsonValue* params = jobj(root, "params");
  if (!params || params->type != J_ARR || params->count < 1) return;
  const JsonValue* first = params->items[0];
  double d;
  if (first->type == J_NUM) {
    d = first->num;
  } else if (first->type == J_BOOL) {
    d = first->b ? 1.0 : 0.0;
  } else {
    return;
  }
  if (!(d > 0)) return;
  mining::u256 target;
  mining::target_from_diff(target, d);
  {
    std::lock_guard<std::mutex> guard(G.lock);
    G.share_diff = d;
    G.share_target = target;
  }
  std::fprintf(stderr, "[diff] share difficulty -> %.8f (target top-limb=%016llx)\n", d,
               static_cast<unsigned long long>(target.limb[3]));
}

void handle_set_extranonce(const JsonValue* root) {
  const JsonValue* params = jobj(root, "params");
  uint8_t en1[4];
  if (!params || params->type != J_ARR || params->count < 1 || params->items[0]->type != J_STR ||
      std::strlen(params->items[0]->str) != 8 || mining::from_hex(params->items[0]->str, en1, 4) != 0) {
    std::fprintf(stderr, "[extranonce] malformed mining.set_extranonce, ignored\n");
    return;
  }
  mining::store_en1b(en1);
  if (params->count >= 2) mining::g_en2_len.store(json_int32(params->items[1]));
  std::fprintf(stderr, "[extranonce] updated: en1=%s en2_size=%d\n", params->items[0]->str,
               mining::g_en2_len.load());
}

// A line without a method is the pool's verdict on a submitted share.
void count_reply(const JsonValue* root) {
  const JsonValue* error = jobj(root, "error");
  if (error && error->type != J_NULL) {
    if (error->type == J_ARR && error->count >= 1 &&
        (error->items[0]->type == J_NUM || error->items[0]->type == J_BOOL)) {
      const int32_t code = json_int32(error->items[0]);
      if (code == 21) {
        G.stale.fetch_add(1, std::memory_order_relaxed);
      } else if (code == 22) {
        G.dup.fetch_add(1, std::memory_order_relaxed);
      } else {
        G.rejected.fetch_add(1, std::memory_order_relaxed);
      }
    } else {
      G.rejected.fetch_add(1, std::memory_order_relaxed);
    }
    return;
  }
  const JsonValue* result = jobj(root, "result");
  if (result && (result->type == J_BOOL || result->type == J_NUM || result->type == J_STR))
    G.accepted.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

void handle_pool_line(const char* line, int len, int over) {
  if (over) {
    std::fprintf(stderr, "[warn] oversized line (%d bytes) drained, not parsed\n", len);
    return;
  }
  const JsonTree tree = json_parse_tree(line, static_cast<uint32_t>(len));
  const JsonValue* root = tree.get();
  if (!root) {
    if (std::strstr(line, "mining.notify")) std::fprintf(stderr, "[job] malformed notify line, skipped\n");
    return;
  }
  const JsonValue* method = jobj(root, "method");
  if (method && method->type == J_STR) {
    if (std::strcmp(method->str, "mining.notify") == 0) {
      handle_notify(root);
    } else if (std::strcmp(method->str, "mining.set_difficulty") == 0) {
      handle_set_difficulty(root);
    } else if (std::strcmp(method->str, "mining.set_extranonce") == 0) {
      handle_set_extranonce(root);
    }
  } else {
    count_reply(root);
  }
}

}  // namespace stratum
