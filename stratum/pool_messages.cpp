#include "stratum/pool_messages.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "mining/extranonce.h"
#include "mining/hex.h"
#include "mining/version_rolling.h"
#include "mining/state.h"
#include "mining/targets.h"
#include "platform/clock.h"
#include "stratum/events.h"
#include "stratum/extranonce_fields.h"
#include "stratum/job_parser.h"
#include "stratum/json_number.h"
#include "stratum/json_reader.h"
#include "stratum/numbers.h"
#include "stratum/reconnect.h"
#include "stratum/reply.h"
#include "stratum/status.h"
#include "stratum/submit_ledger.h"

namespace stratum {

namespace {

using mining::G;

bool u256_less(const mining::u256& a, const mining::u256& b) {
  for (int i = 3; i >= 0; --i)
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i];
  return false;
}

// Two parsed jobs that describe the same work (the clean-jobs flag is not
// kept, so a resend that differs only there is the same job).
bool same_work(const mining::Job& a, const mining::Job& b) {
  return std::strcmp(a.job_id, b.job_id) == 0 && std::memcmp(a.prevhash, b.prevhash, 32) == 0 &&
         a.coinb1_len == b.coinb1_len && std::memcmp(a.coinb1, b.coinb1, sizeof a.coinb1) == 0 &&
         a.coinb2_len == b.coinb2_len && std::memcmp(a.coinb2, b.coinb2, sizeof a.coinb2) == 0 &&
         a.merkle_count == b.merkle_count &&
         std::memcmp(a.merkle_branch, b.merkle_branch, sizeof a.merkle_branch) == 0 &&
         a.version == b.version && std::memcmp(a.ntime, b.ntime, 4) == 0 && a.nbits == b.nbits &&
         std::strcmp(a.ntime_hex, b.ntime_hex) == 0;
}

// The first of a notification's params, or null.
const JsonValue* first_param(const JsonValue* root) {
  const JsonValue* params = jobj(root, "params");
  return params && params->type == J_ARR && params->count >= 1 ? params->items[0] : nullptr;
}

void handle_notify(const JsonValue* root) {
  mining::Job job;
  if (!parse_notify_tree(root, job)) {
    std::fprintf(stderr, "[job] malformed/invalid notify, skipped\n");
    return;
  }
  bool resent = false;
  mining::u256 share;
  {
    std::lock_guard<std::mutex> guard(G.lock);
    resent = G.has_job.load() && same_work(G.job, job);
    if (!resent) G.job = job;
    share = G.share_target;
  }
  if (resent) {
    // The workers keep going where they are: restarting them on the same
    // work would only repeat it.
    std::fprintf(stderr, "[job] id=%s sent again unchanged; mining on\n", job.job_id);
    return;
  }
  G.job_gen.fetch_add(1, std::memory_order_release);
  G.has_job.exchange(1);
  g_status.job_arrived(job.job_id);
  mining::u256 net;
  mining::target_from_compact(net, job.nbits);
  std::fprintf(stderr, "[job] id=%s nbranch=%d bits=%08x net-target top-limb=%016llx share-target top-limb=%016llx\n",
               job.job_id, job.merkle_count, job.nbits, static_cast<unsigned long long>(net.limb[3]),
               static_cast<unsigned long long>(share.limb[3]));
  if (u256_less(share, net))
    std::fprintf(stderr,
                 "[job] the network target is easier than the share target: only hashes that meet the "
                 "share target are submitted\n");
}

void handle_set_difficulty(const JsonValue* root) {
  const JsonValue* first = first_param(root);
  double d = 0;
  if (first && first->type == J_NUM) {
    d = first->num;
  } else if (first && first->type == J_BOOL) {
    d = first->b ? 1.0 : 0.0;
  }
  // A zero, negative or infinite difficulty has no usable target (1e400
  // reads as infinity and would make every share impossible).
  if (!(std::isfinite(d) && d > 0)) {
    std::fprintf(stderr, "[diff] mining.set_difficulty ignored: the difficulty must be a finite number above 0\n");
    return;
  }
  mining::u256 target;
  mining::target_from_diff(target, d);
  // Above about 2.7e67 the target rounds to 0, which no hash meets. The
  // difficulty is taken all the same (the pool judges shares by it), the
  // workers hash on and the jobs' network targets are still compared, and
  // the operator is told once, when the pool moves into such a difficulty.
  const mining::u256 none{};
  bool was_unmeetable;
  {
    std::lock_guard<std::mutex> guard(G.lock);
    was_unmeetable = G.share_target == none;
    G.share_diff = d;
    G.share_target = target;
  }
  g_status.share_diff.store(d, std::memory_order_relaxed);
  std::fprintf(stderr, "[diff] share difficulty -> %.8f (target top-limb=%016llx)\n", d,
               static_cast<unsigned long long>(target.limb[3]));
  if (target == none && !was_unmeetable)
    std::fprintf(stderr,
                 "[warn] no share can meet difficulty %g (its target is 0): nothing will be submitted until "
                 "the pool lowers it; mining goes on\n",
                 d);
}

// mining.set_version_mask ["1fffe000"]: the bits the miner may roll from now
// on (within what it asked for). Work started after it uses the new mask.
void handle_set_version_mask(const JsonValue* root) {
  const JsonValue* first = first_param(root);
  uint32_t bits = 0;
  if (!first || first->type != J_STR || first->count != 8 || !mining::be32_from_hex(first->str, &bits)) {
    std::fprintf(stderr, "[version] malformed mining.set_version_mask, ignored\n");
    return;
  }
  const uint32_t mask = bits & mining::kVersionRollingRequest;
  mining::g_version_mask.store(mask, std::memory_order_relaxed);
  std::fprintf(stderr, "[version] rolling mask -> %08x\n", mask);
}

// client.reconnect [] or [host, port, wait]: the pool restarts or moves the
// miner elsewhere. The port and the wait may come as numbers or as text;
// text is read with the checked decimal reader, so a port that only wraps
// into range ("4295006407") stays out of it and is refused.
void handle_client_reconnect(const JsonValue* root) {
  const JsonValue* params = jobj(root, "params");
  ReconnectRequest request;
  if (params && params->type == J_ARR && params->count >= 1) {
    const JsonValue* host = params->items[0];
    const JsonValue* port = params->count >= 2 ? params->items[1] : nullptr;
    const JsonValue* wait = params->count >= 3 ? params->items[2] : nullptr;
    int port_number = 0;
    if (port && port->type == J_NUM) port_number = json_int32(port);
    if (port && port->type == J_STR) port_number = decimal_int(port->str);
    const bool host_ok = host->type == J_STR && host->count >= 1 && host->count <= 127 &&
                         static_cast<size_t>(host->count) == std::strlen(host->str);
    if (!host_ok || port_number < 1 || port_number > 65535) {
      std::fprintf(stderr, "[pool] malformed client.reconnect, ignored\n");
      return;
    }
    request.same_server = false;
    request.host = printable(host->str);
    request.port = port_number;
    int wait_s = 0;
    if (wait && wait->type == J_NUM) wait_s = json_int32(wait);
    if (wait && wait->type == J_STR) wait_s = decimal_int(wait->str);
    request.wait_s = wait_s < 0 ? 0 : (wait_s > kMaxReconnectWait ? kMaxReconnectWait : wait_s);
  }
  request_reconnect(request);
}

void handle_set_extranonce(const JsonValue* root) {
  const JsonValue* params = jobj(root, "params");
  mining::Extranonce next = mining::current_extranonce();
  const bool ok = params && params->type == J_ARR && params->count >= 1 &&
                  read_extranonce1(params->items[0], &next) &&
                  (params->count < 2 || read_extranonce2_size(params->items[1], &next.en2_len));
  if (!ok) {
    std::fprintf(stderr, "[extranonce] malformed mining.set_extranonce, ignored\n");
    return;
  }
  mining::set_extranonce(next);
  std::fprintf(stderr, "[extranonce] updated: en1=%s en2_size=%d\n", params->items[0]->str, next.en2_len);
}

// A line without a method is a reply. Only the answer to one of our own open
// submits counts, and only once: a pool that answers other requests, or
// answers a submit twice, or sends a reply to an id it never got, moves no
// counter. The share line names the counter the refusal went to.
void count_reply(const JsonValue* root) {
  const std::optional<PendingSubmit> share = g_submits.answered(reply_id(root));
  if (!share) return;
  const double latency = static_cast<double>(platform::steady_ms() - share->sent_ms) / 1000.0;
  g_status.share_latency.record(latency);
  if (share->slot >= 0 && share->slot < 2) g_fleet.servers[share->slot].share_latency.record(latency);
  const ReplyVerdict v = read_verdict(root);
  switch (v.verdict) {
    case Verdict::kNone:
      return;
    case Verdict::kAccepted:
      G.accepted.fetch_add(1, std::memory_order_relaxed);
      g_fleet.share_accepted(share->slot, share->difficulty);
      return;
    case Verdict::kStale:
      G.stale.fetch_add(1, std::memory_order_relaxed);
      break;
    case Verdict::kDuplicate:
      G.dup.fetch_add(1, std::memory_order_relaxed);
      break;
    case Verdict::kRejected:
      G.rejected.fetch_add(1, std::memory_order_relaxed);
      break;
  }
  std::fprintf(stderr, "[share] %s: job=%s nonce=%08x: %s\n", verdict_word(v.verdict), share->job_id.c_str(),
               share->nonce, v.reason.c_str());
  g_fleet.share_refused(share->slot, verdict_word(v.verdict), share->job_id, v.reason);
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
    if (std::strstr(line, "mining.notify")) {
      std::fprintf(stderr, "[job] malformed notify line, skipped\n");
    } else if (std::strstr(line, "mining.set_difficulty")) {
      // NaN and Infinity are not JSON: such a line does not parse at all.
      std::fprintf(stderr, "[diff] malformed mining.set_difficulty line, ignored\n");
    }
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
    } else if (std::strcmp(method->str, "mining.set_version_mask") == 0) {
      handle_set_version_mask(root);
    } else if (std::strcmp(method->str, "client.reconnect") == 0) {
      handle_client_reconnect(root);
    }
  } else {
    count_reply(root);
  }
}

}  // namespace stratum
