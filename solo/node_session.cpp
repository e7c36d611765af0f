#include "solo/node_session.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "address/bech32.h"
#include "mining/extranonce.h"
#include "mining/header.h"
#include "mining/hex.h"
#include "mining/sha256d.h"
#include "mining/state.h"
#include "mining/version_rolling.h"
#include "platform/clock.h"
#include "solo/block_template.h"
#include "solo/chain_check.h"
#include "solo/coinbase.h"
#include "solo/rpc_client.h"
#include "stratum/credentials.h"
#include "stratum/status.h"

namespace solo {

namespace {

using mining::G;
using stratum::NetEnd;

constexpr int kWaitStepS = 5;
// Templates kept for the blocks still queued on them.
constexpr size_t kKeptTemplates = 8;
// Block hashes remembered so that none is submitted twice.
constexpr size_t kRememberedBlocks = 4096;
// Failed calls in a row after which the long-poll thread gives the node up.
constexpr int kPollFailures = 3;

int call_timeout_ms() { return stratum::g_timeouts.handshake_s * 1000; }

const char* kGbtRules = "{\"rules\":[\"segwit\"],\"capabilities\":[\"longpoll\"]";

std::string gbt_params(const std::string& longpollid) {
  std::string p = std::string("[") + kGbtRules;
  if (!longpollid.empty()) {
    std::string id;
    for (char c : longpollid) {
      if (c == '"' || c == '\\') id += '\\';
      if (static_cast<unsigned char>(c) >= 0x20) id += c;
    }
    p += ",\"longpollid\":\"" + id + "\"";
  }
  return p + "}]";
}

// The hash as nodes print it: the digest's bytes last first.
std::string display_hash(const uint8_t digest[32]) {
  uint8_t reversed[32];
  for (int i = 0; i < 32; ++i) reversed[i] = digest[31 - i];
  char hex[65];
  mining::to_hex(reversed, hex);
  return hex;
}

double difficulty_of(const mining::u256& target) {
  double t = 0.0;
  for (int i = 3; i >= 0; --i) t = t * 18446744073709551616.0 + static_cast<double>(target.limb[static_cast<size_t>(i)]);
  const double diff1 = 65535.0 * std::ldexp(1.0, 208);
  return t > 0 ? diff1 / t : 0.0;
}

// An error the node gives while it cannot hand out work yet, but will.
bool node_not_ready(int64_t code) { return code == -9 || code == -10 || code == -28; }

std::string not_ready_words(int64_t code) {
  if (code == -28) return "is warming up";
  if (code == -10) return "is in initial block download";
  return "is not connected to any peer";
}

void say(const std::string& label, const std::string& text) {
  std::fprintf(stderr, "[node] %s: %s\n", label.c_str(), text.c_str());
}

// A call that waits (in steps, up to kWaitForNodeS) while the node says it
// is not ready; the last result otherwise.
RpcResult call_when_ready(RpcClient& client, const std::string& label, const char* method,
                          const std::string& params, const std::atomic<int32_t>& stop) {
  int64_t said = 0;
  for (int waited = 0;; waited += kWaitStepS) {
    RpcResult r = rpc_call(client, method, params, call_timeout_ms());
    if (r.kind != RpcResult::kError || !node_not_ready(r.code) || waited >= kWaitForNodeS) return r;
    if (said != r.code) {
      say(label, not_ready_words(r.code) + " (" + r.message + "); waiting for it");
      said = r.code;
    }
    for (int step = 0; step < kWaitStepS * 10 && !stop.load(); ++step) platform::sleep_ms(100);
    if (stop.load()) return r;
  }
}

// The line for a call that gave no usable result.
std::string failure_words(const char* method, const RpcResult& r) {
  switch (r.kind) {
    case RpcResult::kAuth:
      return "refused the credentials (" + r.why + "): check --rpc-user and --rpc-password, or --rpc-cookie";
    case RpcResult::kError:
      if (node_not_ready(r.code)) return not_ready_words(r.code) + " (" + r.message + "); giving up for now";
      return std::string(method) + " failed: " + r.message + " (code " + std::to_string(r.code) + ")";
    case RpcResult::kTransport:
      return std::string("no answer to ") + method + (r.why.empty() ? "" : " (" + r.why + ")");
    case RpcResult::kBadReply:
      return std::string(method) + ": " + r.why;
    case RpcResult::kOk:
      break;
  }
  return std::string(method) + ": no result";
}

struct Kept {
  std::string id;
  std::shared_ptr<const BlockTemplate> tmpl;
  mining::Job job;
};

class SoloLink final : public stratum::NodeLink {
 public:
  SoloLink(const stratum::Endpoint& ep, const std::atomic<int32_t>& stop,
           const address::WitnessProgram& payout, std::string text)
      : label_(stratum::endpoint_label(ep)),
        main_(ep, stop),
        poll_(ep, poll_stop_),
        payout_(payout),
        text_(std::move(text)) {}

  ~SoloLink() override { stop(); }

  RpcClient& main() { return main_; }
  const std::string& label() const { return label_; }
  void set_first(BlockTemplate t) { first_ = std::make_shared<const BlockTemplate>(std::move(t)); }

  void start(std::atomic<int32_t>* alive) override {
    alive_ = alive;
    mining::Extranonce en;
    en.en1_len = 0;
    en.en2_len = kExtranonceBytes;
    mining::set_extranonce(en);
    mining::g_version_mask.store(0, std::memory_order_relaxed);
    const BlockTemplate& t = *first_;
    char target[65];
    mining::u256_be_hex(t.target, target);
    std::fprintf(stderr, "[node] %s: template height=%" PRId64 " transactions=%zu reward=%" PRId64 " target=%s%s\n",
                 label_.c_str(), t.height, t.txs.size(), t.coinbase_value, target,
                 t.longpollid.empty() ? " (no long poll: asking every 5 s)" : "");
    const Coinbase cb = build_coinbase(t, payout_, text_);
    if (cb.text_kept < text_.size())
      std::fprintf(stderr, "[node] %s: the coinbase text is cut to its first %zu bytes (of %zu): the coinbase "
                   "script holds 100\n", label_.c_str(), cb.text_kept, text_.size());
    publish(first_);
    poll_stop_.store(0);
    poller_ = std::thread([this] { watch(); });
  }

  NetEnd submit(const mining::FoundShare& share) override;

  void say_stale() {
    if (stale_)
      std::fprintf(stderr, "[node] %s: %" PRIu64 " block(s) found on a tip the node has left were dropped\n",
                   label_.c_str(), stale_);
    stale_ = 0;
  }

  void stop() override {
    say_stale();
    // Every wait of the long-poll thread looks at the flag at least once a
    // second, so the join is quick.
    poll_stop_.store(1);
    if (poller_.joinable()) poller_.join();
    poll_.close();
    main_.close();
  }

  bool answered() const override { return answered_.load(); }

 private:
  void publish(const std::shared_ptr<const BlockTemplate>& t);
  bool fetch_and_publish(RpcClient& client, const std::string& longpollid, int timeout_ms, RpcResult* r);
  void watch();
  bool tip_is(const uint8_t prev[32]) {
    std::lock_guard<std::mutex> guard(lock_);
    return std::memcmp(tip_, prev, 32) == 0;
  }

  std::string label_;
  std::atomic<int32_t> poll_stop_{0};
  RpcClient main_;
  RpcClient poll_;
  address::WitnessProgram payout_;
  std::string text_;
  std::shared_ptr<const BlockTemplate> first_;
  std::thread poller_;
  std::atomic<int32_t>* alive_ = nullptr;  // the session's; cleared when the node is lost
  std::atomic<bool> answered_{false};

  std::mutex publish_lock_;
  std::mutex lock_;  // the kept templates, the tip and its height, the job counter
  std::deque<Kept> kept_;
  uint8_t tip_[32] = {};
  bool has_tip_ = false;
  int64_t height_ = 0;
  uint32_t next_job_ = 0;

  // Session thread only.
  uint64_t stale_ = 0;
  std::set<std::string> sent_;
  std::deque<std::string> sent_order_;
};

void SoloLink::publish(const std::shared_ptr<const BlockTemplate>& t) {
  // The long-poll thread and the session thread (after a block) both
  // publish; one at a time, and never a template older than the tip in
  // force (a reply that was on its way when the chain moved on).
  std::lock_guard<std::mutex> one_at_a_time(publish_lock_);
  const Coinbase cb = build_coinbase(*t, payout_, text_);
  Kept k;
  bool new_tip = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (has_tip_ && t->height < height_) return;
    height_ = t->height;
    char id[16];
    std::snprintf(id, sizeof id, "%x", ++next_job_);
    k.id = id;
    k.tmpl = t;
    k.job = make_job(*t, cb, id);
    new_tip = has_tip_ && std::memcmp(tip_, t->prev, 32) != 0;
    std::memcpy(tip_, t->prev, 32);
    has_tip_ = true;
    kept_.push_back(k);
    if (kept_.size() > kKeptTemplates) kept_.pop_front();
  }
  const double diff = difficulty_of(t->target);
  {
    std::lock_guard<std::mutex> guard(G.lock);
    G.job = k.job;
    G.share_target = t->target;
    G.share_diff = diff;
  }
  stratum::g_status.share_diff.store(diff, std::memory_order_relaxed);
  G.job_gen.fetch_add(1, std::memory_order_release);
  G.has_job.exchange(1);
  stratum::g_status.job_arrived(k.job.job_id);
  if (new_tip)
    std::fprintf(stderr, "[node] %s: new block, now at height %" PRId64 "; work switched\n", label_.c_str(),
                 t->height);
  if (t->left_out)
    std::fprintf(stderr, "[node] %s: %zu transaction(s) too long to read left out of the block\n", label_.c_str(),
                 t->left_out);
}

bool SoloLink::fetch_and_publish(RpcClient& client, const std::string& longpollid, int timeout_ms, RpcResult* r) {
  *r = rpc_call(client, "getblocktemplate", gbt_params(longpollid), timeout_ms);
  if (r->kind != RpcResult::kOk) return false;
  BlockTemplate t;
  std::string why;
  if (!read_template(r->result, &t, &why)) {
    say(label_, "sent a template the miner cannot use: " + why);
    r->kind = RpcResult::kBadReply;
    r->why = why;
    return false;
  }
  publish(std::make_shared<const BlockTemplate>(std::move(t)));
  return true;
}

// The long-poll thread: a long poll held open until the node answers it (a
// new block) or kRefreshS passes (then a fresh template); without a long
// poll id, a template every 5 s, published when the tip changed or
// kRefreshS passed. Gives the node up after kPollFailures failures in a row.
void SoloLink::watch() {
  int failures = 0;
  int64_t refreshed = platform::steady_ms();
  while (!poll_stop_.load()) {
    std::string longpollid;
    {
      std::lock_guard<std::mutex> guard(lock_);
      longpollid = kept_.empty() ? std::string() : kept_.back().tmpl->longpollid;
    }
    RpcResult r;
    const int64_t due = refreshed + kRefreshS * 1000;
    bool ok = false;
    if (!longpollid.empty()) {
      const int64_t left = due - platform::steady_ms();
      if (left > 0) {
        ok = fetch_and_publish(poll_, longpollid, static_cast<int>(left), &r);
        if (!ok && r.kind == RpcResult::kTransport && r.end == CallEnd::kTimedOut) {
          poll_.close();  // the node still holds the request; drop it
          continue;       // the refresh is due now
        }
      } else {
        ok = fetch_and_publish(poll_, "", call_timeout_ms(), &r);
      }
      if (ok) refreshed = platform::steady_ms();
    } else {
      for (int step = 0; step < 50 && !poll_stop_.load(); ++step) platform::sleep_ms(100);
      if (poll_stop_.load()) break;
      r = rpc_call(poll_, "getblocktemplate", gbt_params(""), call_timeout_ms());
      if (r.kind == RpcResult::kOk) {
        BlockTemplate t;
        std::string why;
        if (read_template(r.result, &t, &why)) {
          ok = true;
          if (!tip_is(t.prev) || platform::steady_ms() >= due) {
            publish(std::make_shared<const BlockTemplate>(std::move(t)));
            refreshed = platform::steady_ms();
          }
        } else {
          say(label_, "sent a template the miner cannot use: " + why);
        }
      }
    }
    if (poll_stop_.load()) break;
    if (ok) {
      failures = 0;
      continue;
    }
    if (r.kind == RpcResult::kTransport && r.end == CallEnd::kStopped) break;
    if (r.kind != RpcResult::kBadReply) say(label_, failure_words("getblocktemplate", r));
    if (r.kind == RpcResult::kError && node_not_ready(r.code)) {
      // The node will come back; the work stays until it does, or until
      // the wait is over.
      failures = failures < kPollFailures - 1 ? failures : kPollFailures - 1;
    }
    if (++failures >= kPollFailures) {
      say(label_, "lost; ending the session");
      alive_->exchange(0);
      break;
    }
    for (int step = 0; step < 10 * failures && !poll_stop_.load(); ++step) platform::sleep_ms(100);
  }
}

NetEnd SoloLink::submit(const mining::FoundShare& share) {
  Kept k;
  bool found = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (const Kept& e : kept_)
      if (e.id == share.job_id) {
        k = e;
        found = true;
      }
  }
  if (!found) {
    say(label_, "a block found on a template no longer kept was dropped");
    return NetEnd::kOk;
  }
  if (!tip_is(k.tmpl->prev)) {
    ++stale_;  // said with the next verdict: on an easy target there are many
    return NetEnd::kOk;
  }
  mining::Job job = k.job;
  if (std::strlen(share.en2hex) != 2 * kExtranonceBytes ||
      mining::from_hex(share.en2hex, job.en2, kExtranonceBytes) != 0)
    return NetEnd::kOk;
  uint8_t header[mining::kHeaderSize];
  mining::build_header(job, share.nonce, header);
  mining::Digest digest;
  mining::dsha_evp(header, sizeof header, digest.data());
  if (!mining::target_le(digest, k.tmpl->target)) {
    say(label_, "a hash above the block target was not sent");
    return NetEnd::kOk;
  }
  const std::string hash = display_hash(digest.data());
  if (!sent_.insert(hash).second) return NetEnd::kOk;  // never twice
  sent_order_.push_back(hash);
  if (sent_order_.size() > kRememberedBlocks) {
    sent_.erase(sent_order_.front());
    sent_order_.pop_front();
  }

  const std::vector<uint8_t> block = build_block(*k.tmpl, job, share.nonce);
  std::string params = "[\"";
  const size_t at = params.size();
  params.resize(at + 2 * block.size());
  mining::bytes_to_hex(block.data(), block.size(), params.data() + at);  // its terminator lands on the string's own
  params += "\"]";
  const RpcResult r = rpc_call(main_, "submitblock", params, call_timeout_ms());
  say_stale();
  switch (r.kind) {
    case RpcResult::kOk:
      answered_.store(true);
      if (r.result->type == stratum::J_NULL) {
        G.blocks_accepted.fetch_add(1, std::memory_order_relaxed);
        std::fprintf(stderr, "[node] %s: block accepted at height %" PRId64 ": %s\n", label_.c_str(),
                     k.tmpl->height, hash.c_str());
      } else {
        G.blocks_rejected.fetch_add(1, std::memory_order_relaxed);
        std::string reason = r.result->type == stratum::J_STR ? std::string(r.result->str, r.result->count > 200 ? 200 : r.result->count) : "an answer that is not a reason";
        std::fprintf(stderr, "[node] %s: block rejected: %s (%s)\n", label_.c_str(), reason.c_str(), hash.c_str());
      }
      break;
    case RpcResult::kError:
      answered_.store(true);
      G.blocks_rejected.fetch_add(1, std::memory_order_relaxed);
      std::fprintf(stderr, "[node] %s: block rejected: %s (code %" PRId64 ") (%s)\n", label_.c_str(),
                   r.message.c_str(), r.code, hash.c_str());
      break;
    case RpcResult::kAuth:
    case RpcResult::kTransport:
    case RpcResult::kBadReply:
      if (r.end == CallEnd::kStopped)
        say(label_, "stopped before the node answered the block " + hash);
      else
        say(label_, failure_words("submitblock", r) + "; the block " + hash + " is not sent again");
      return NetEnd::kClosed;
  }
  // The next work at once: the block (taken or not) is behind us.
  RpcResult next;
  if (!fetch_and_publish(main_, "", call_timeout_ms(), &next) && next.kind != RpcResult::kBadReply &&
      next.end != CallEnd::kStopped)
    say(label_, failure_words("getblocktemplate", next));
  return NetEnd::kOk;
}

}  // namespace

std::string payout_address(const char* worker) {
  const char* dot = std::strchr(worker, '.');
  return dot ? std::string(worker, static_cast<size_t>(dot - worker)) : std::string(worker);
}

std::string coinbase_text(const char* worker, const std::string& extra) {
  const char* dot = std::strchr(worker, '.');
  std::string text = dot ? std::string(dot + 1) : std::string();
  if (!extra.empty()) text += (text.empty() ? "" : " ") + extra;
  return text;
}

stratum::NodeOpen open_node(const stratum::Endpoint& ep, const std::atomic<int32_t>& stop) {
  stratum::NodeOpen out;
  const std::string wallet = payout_address(stratum::g_worker);
  char hrp[address::kHrpBufferSize] = "";
  address::WitnessProgram payout;
  char err[address::kAddressErrorSize] = "";
  const bool address_ok = address::decode_witness_address(wallet.c_str(), hrp, &payout, err) == address::kAddressValid;

  auto link = std::make_unique<SoloLink>(ep, stop, payout,
                                         coinbase_text(stratum::g_worker, g_node_settings.coinbase_text));
  const std::string& label = link->label();
  RpcResult info = call_when_ready(link->main(), label, "getblockchaininfo", "[]", stop);
  if (info.kind == RpcResult::kTransport && info.end == CallEnd::kNoConnect) {
    out.why = info.why;
    return out;
  }
  out.connected = true;
  if (info.kind != RpcResult::kOk) {
    say(label, failure_words("getblockchaininfo", info));
    return out;
  }
  const stratum::JsonValue* chain = member(info.result, "chain");
  const stratum::JsonValue* blocks = member(info.result, "blocks");
  if (!chain || chain->type != stratum::J_STR || !blocks || blocks->type != stratum::J_NUM || blocks->num < 0 ||
      blocks->num > 2147483646.0) {
    say(label, "getblockchaininfo: no chain name or block count");
    return out;
  }
  const std::string chain_name(chain->str, static_cast<size_t>(chain->count > 64 ? 64 : chain->count));
  if (!address_ok) {
    say(label, "the payout address " + wallet + " cannot be mined to: " + err);
    return out;
  }
  if (address_fits_chain(hrp, chain_name) == ChainFit::kRefused) {
    say(label, chain_mismatch_text(hrp, chain_name, label));
    return out;
  }
  RpcResult r = call_when_ready(link->main(), label, "getblocktemplate", gbt_params(""), stop);
  if (r.kind != RpcResult::kOk) {
    say(label, failure_words("getblocktemplate", r));
    return out;
  }
  BlockTemplate t;
  std::string why;
  if (!read_template(r.result, &t, &why)) {
    say(label, "sent a template the miner cannot use: " + why);
    return out;
  }
  const int64_t tip = static_cast<int64_t>(blocks->num);
  if (t.height != tip + 1 && t.height != tip + 2) {
    // (One more block may have come between the two calls.)
    say(label, "sent a template for height " + std::to_string(t.height) + ", which does not follow its chain of " +
                   std::to_string(tip) + " blocks");
    return out;
  }
  link->set_first(std::move(t));
  out.link = std::move(link);
  return out;
}

void install_node_sessions() { stratum::g_node_opener = open_node; }

}  // namespace solo
