#include "stratum/session.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "mining/found_share.h"
#include "mining/hex.h"
#include "mining/state.h"
#include "mining/targets.h"
#include "mining/version_rolling.h"
#include "mining/workers.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "stratum/connection_policy.h"
#include "stratum/credentials.h"
#include "stratum/events.h"
#include "stratum/handshake.h"
#include "stratum/job_parser.h"
#include "stratum/network.h"
#include "stratum/node_link.h"
#include "stratum/pool_messages.h"
#include "stratum/reconnect.h"
#include "stratum/statistics.h"
#include "stratum/status.h"
#include "stratum/submit.h"
#include "stratum/submit_ledger.h"
#include "stratum/transport.h"

namespace stratum {

std::atomic<int32_t> g_restart_req{0};
std::atomic<int32_t> g_want_threads{0};
NodeOpener g_node_opener = nullptr;

namespace {

using mining::G;

// The supervisor wakes at least this often for the control flags; a found
// share wakes it at once.
constexpr std::chrono::milliseconds kSupervisePeriod{20};
// Once our side has ended, the pool's system has this long to take more of
// what was sent, and kCloseGraceCapMs in all, before the session shuts the
// connection down regardless. A pool that is behind (a flood of shares, a
// loaded machine) keeps taking bytes and gets them all.
constexpr int kCloseGraceMs = 500;
constexpr int kCloseGraceCapMs = 3000;

// Sleeps up to `seconds`, in short steps, returning early once a stop is
// requested: a user pressing Ctrl-C expects the miner gone at once.
void wait_unless_stopped(int seconds) {
  for (int step = 0; step < seconds * 10 && !g_stop.load(); ++step) platform::sleep_ms(100);
}

HandshakeSettings handshake_settings(const std::string& label, const std::atomic<int32_t>* stop) {
  HandshakeSettings s;
  s.endpoint = label.c_str();
  s.reply_timeout_ms = g_timeouts.handshake_s * 1000;
  s.stop = stop;
  return s;
}

// Shares still queued when a connection has ended were found for its jobs
// and its extranonce1: no other pool session would accept them. They are
// dropped and counted, and said, a block candidate among them by name.
void report_left_behind() {
  const mining::FoundShareQueue::LeftBehind left = mining::g_found_shares.drop_left_behind();
  if (left.shares == 0) return;
  if (left.blocks == 0) {
    std::fprintf(stderr,
                 "[warn] %" PRIu64 " share(s) dropped: the connection they were found for ended before they were sent\n",
                 left.shares);
    return;
  }
  char hex[65];
  mining::to_hex(left.block.digest, hex);
  std::fprintf(stderr,
               "[warn] %" PRIu64 " share(s) dropped: the connection they were found for ended before they were sent; "
               "%" PRIu64 " of them block candidate(s), the last job=%s nonce=%08x hash=%s\n",
               left.shares, left.blocks, left.block.job_id, left.block.nonce, hex);
}

// What every session starts from: the starting share target (the pool's
// first mining.set_difficulty replaces it), no job yet, no share or open
// submit left over from the previous connection (a share carries that
// connection's extranonce1 and job, so the new pool session could only
// reject it). No other thread runs.
void reset_session_state(double difficulty) {
  {
    std::lock_guard<std::mutex> guard(G.lock);
    if (difficulty > 0) {
      G.share_diff = difficulty;
      mining::target_from_diff(G.share_target, difficulty);
    } else {
      G.share_diff = 1.0;
      G.share_target = mining::diff1_target();
    }
  }
  g_status.share_diff.store(difficulty > 0 ? difficulty : 1.0, std::memory_order_relaxed);
  G.has_job.exchange(0);
  report_left_behind();
  g_submits.clear();
  take_reconnect_request();  // one left from the previous connection is void
  g_restart_req.exchange(0);
}

// Block candidates are announced as they are submitted, at most once a
// second: on a network easier than the share target every share is one, and
// the output must stay readable.
class BlockAnnouncer {
 public:
  void submitted(const mining::FoundShare& share) {
    const int64_t now = platform::steady_ms();
    if (now - last_ms_ < 1000) {
      ++held_;
      return;
    }
    flush_held();
    char hex[65];
    mining::to_hex(share.digest, hex);
    std::fprintf(stderr, "\n*** BLOCK CANDIDATE FOUND *** job=%s nonce=%08x hash=%s share_target_met=%d\n\n",
                 share.job_id, share.nonce, hex, 1);
    g_fleet.events.add("block", std::string("job ") + share.job_id + " hash " + hex);
    last_ms_ = now;
  }

  // The candidates held back since the last announcement, once a second has passed.
  void tick() {
    if (held_ && platform::steady_ms() - last_ms_ >= 1000) flush_held();
  }

 private:
  void flush_held() {
    if (held_)
      std::fprintf(stderr, "[block] %" PRIu64 " more block candidate(s) submitted since the last announcement\n",
                   held_);
    held_ = 0;
  }

  int64_t last_ms_ = -1000000;
  uint64_t held_ = 0;
};

// While the session runs on the secondary, the primary is tried on the side
// now and then (connect and handshake on a connection of its own, without
// touching the live session); once it sends a job there, the session moves
// back: a primary that takes the handshake and then gives no work is not
// back. When to check is the connection policy's call.
class PrimaryCheck {
 public:
  ~PrimaryCheck() { cancel(); }

  // True while a check runs or waits to be taken by primary_back().
  bool busy() const { return thread_.joinable(); }

  // Starts a check; call only when none is busy.
  void start() {
    answered_.store(0);
    stop_.store(0);
    thread_ = std::thread([this] { run(); });
  }

  // True once a check found the primary sending work.
  bool primary_back() {
    if (!thread_.joinable() || !done_.load()) return false;
    thread_.join();
    done_.store(0);
    return answered_.load() != 0;
  }

  void cancel() {
    stop_.store(1);
    if (thread_.joinable()) thread_.join();
    done_.store(0);
  }

 private:
  void run() {
    if (N.ep[0].rpc) {
      // A node answers when it hands out a usable template.
      if (g_node_opener && g_node_opener(N.ep[0], stop_).link) answered_.store(1);
      done_.store(1);
      return;
    }
    const std::string label = endpoint_label(N.ep[0]);
    if (const std::unique_ptr<Connection> conn = net_connect(N.ep[0], stop_)) {
      const HandshakeSettings settings = handshake_settings(label, &stop_);
      std::vector<std::string> kept;
      if (do_subscribe_authorize(*conn, g_worker, g_password, &kept, nullptr, settings) && sends_work(*conn, kept))
        answered_.store(1);
    }
    done_.store(1);
  }

  // Whether a job came with the handshake, or comes within --pool-timeout
  // after it, on the side connection.
  bool sends_work(Connection& conn, const std::vector<std::string>& kept) {
    mining::Job job;
    for (const std::string& line : kept)
      if (parse_notify_json(line.data(), static_cast<uint32_t>(line.size()), job)) return true;
    const int64_t deadline = platform::steady_ms() + g_timeouts.silence_s * 1000LL;
    char buf[kLineBufferSize];
    for (;;) {
      const int64_t left = deadline - platform::steady_ms();
      if (left <= 0) return false;
      const LineRead r = conn.read_line(buf, static_cast<int>(left), stop_);
      if (r.end != NetEnd::kOk) return false;
      if (!r.over && parse_notify_json(buf, static_cast<uint32_t>(r.len), job)) return true;
    }
  }

  std::thread thread_;
  std::atomic<int32_t> stop_{0};
  std::atomic<int32_t> answered_{0};
  std::atomic<int32_t> done_{0};
};

// What the pool lost when it could not keep up, once per statistics line.
void report_losses() {
  uint64_t blocks = 0;
  if (const uint64_t dropped = mining::g_found_shares.take_dropped(&blocks))
    std::fprintf(stderr, "[warn] %" PRIu64 " share(s) dropped: found faster than they could be sent\n", dropped);
  if (blocks)
    std::fprintf(stderr, "[warn] %" PRIu64 " of them block candidates: the queue holds at most %zu\n",
                 blocks, mining::FoundShareQueue::kBlockLimit);
  if (const uint64_t forgotten = g_submits.take_forgotten())
    std::fprintf(stderr, "[warn] %" PRIu64 " submits forgotten without a reply\n", forgotten);
}

// Sends one found share (to a pool, or a block to a node).
using ShareSender = std::function<NetEnd(const mining::FoundShare&)>;

// The running session: submits found shares as soon as they are queued,
// prints the statistics line and obeys the control flags, until the
// connection drops, the pool stops taking our lines, or a stop or restart is
// requested. `running` follows THREADS changes across sessions.
SessionEnd supervise(const std::string& label, const std::atomic<int32_t>& alive, ConnectionPolicy& policy,
                     mining::WorkerSet& workers, int& running, const ShareSender& send) {
  int64_t mark = platform::now_seconds();
  BlockAnnouncer blocks;
  PrimaryCheck primary;
  bool job = false;
  uint64_t accepted = G.accepted.load(std::memory_order_relaxed);
  // What the pool's lines did, for the policy: work is its health signal.
  auto report_pool_events = [&] {
    if (!job && G.has_job.load()) {
      job = true;
      policy.job_received();
    }
    const uint64_t now_accepted = G.accepted.load(std::memory_order_relaxed);
    if (now_accepted != accepted) {
      accepted = now_accepted;
      policy.share_accepted();
    }
  };
  while (alive.load()) {
    report_pool_events();
    if (g_stop.load()) return SessionEnd::kStopped;
    if (g_restart_req.load()) return SessionEnd::kRestart;
    if (reconnect_requested()) return SessionEnd::kReconnect;
    mining::FoundShare share;
    if (mining::g_found_shares.pop(&share, kSupervisePeriod)) {
      const NetEnd sent = send(share);
      if (sent == NetEnd::kTimedOut) {
        std::fprintf(stderr, "[pool] %s took no data for %d s (it stopped reading); reconnecting\n",
                     label.c_str(), kWriteStallMs / 1000);
        return SessionEnd::kStalled;
      }
      if (sent != NetEnd::kOk) break;  // closed or stopped: the reader or the loop says so
      if (share.block) blocks.submitted(share);
    }
    blocks.tick();
    const int interval = G.stats_interval > 0 ? G.stats_interval : 10;
    if (platform::now_seconds() - mark >= interval) {
      print_stats();
      report_losses();
      mark = platform::now_seconds();
    }
    const int32_t want = g_want_threads.load();
    if (want > 0 && want != running) {
      g_want_threads.exchange(0);
      mining::stop_workers(workers);
      workers = mining::spawn_workers(want);
      std::fprintf(stderr, "[ctrl] now running %d thread(s)\n", want);
      running = want;
    }
    if (primary.primary_back()) return SessionEnd::kPrimaryBack;
    if (!primary.busy() && policy.primary_check_due()) primary.start();
  }
  report_pool_events();
  if (g_stop.load()) return SessionEnd::kStopped;
  // A pool that moves its miners sends client.reconnect and closes (or
  // resets) the connection at once: the request still holds.
  return reconnect_requested() ? SessionEnd::kReconnect : SessionEnd::kClosed;
}

// What a mining run keeps from one session to the next.
struct RunSettings {
  int running;        // the worker count, following THREADS changes
  double difficulty;  // the starting share difficulty of every session
};

// Mines on the connection `step` opened, whose handshake succeeded, until
// the session ends; closes it and tells the policy how the session ended.
void mine(const PolicyStep& step, std::unique_ptr<Connection> conn, const std::string& label,
          std::vector<std::string> kept, const Subscription& sub, ConnectionPolicy& policy, RunSettings& run) {
  const Endpoint& ep = step.endpoint;
  mining::set_extranonce(sub.extranonce);
  mining::g_version_mask.store(sub.version_mask, std::memory_order_relaxed);
  g_status.connected_to(step.slot, ep);
  std::fprintf(stderr, "connected to %s:%d, worker=%s%s\n", ep.host, ep.port, g_worker, ep.tls ? " (TLS)" : "");
  g_fleet.session_started(step, label);

  reset_session_state(run.difficulty);
  const uint64_t replies_before = g_submits.answered_total();
  SessionLink link{*conn, label};
  std::thread reader(net_reader_fn, std::move(kept), std::ref(link));
  mining::WorkerSet workers = mining::spawn_workers(run.running);
  const LineWriter write_live = [&link](const char* line) { return link.connection.send_line(line); };
  SessionEnd end = supervise(label, link.alive, policy, workers, run.running,
                             [&write_live](const mining::FoundShare& share) { return submit_found(share, write_live); });

  // Workers first, then the socket (which wakes the reader), then the
  // reader, then the connection. Our side of the socket ends first, so that
  // what was sent reaches the pool whole: a close with the pool's lines
  // still unread here resets the connection, and the pool loses what it
  // had not received yet. Once the pool's system has taken every byte,
  // nothing sent can be lost; a pool that takes nothing more for
  // kCloseGraceMs is shut down regardless (and where the system does not
  // say, at once).
  mining::stop_workers(workers);
  conn->close_write();
  wait_until_taken(*conn, kCloseGraceMs, kCloseGraceCapMs);
  conn->shutdown();
  reader.join();
  conn.reset();
  const bool had_work = g_status.job_arrived_ms.load(std::memory_order_relaxed) != 0;
  g_status.disconnected();
  if (end != SessionEnd::kStopped) report_left_behind();
  // The losses since the last statistics line would otherwise go unsaid.
  if (end == SessionEnd::kStopped) report_losses();
  if (end == SessionEnd::kClosed && link.went_silent.load()) end = SessionEnd::kSilent;
  g_fleet.session_ended(step, label, end, had_work);
  const std::optional<ReconnectRequest> request =
      end == SessionEnd::kReconnect ? take_reconnect_request() : std::nullopt;
  policy.session_ended(end, g_submits.answered_total() != replies_before, request);
}

// A session against a node's JSON-RPC endpoint: the node link takes the
// place of the handshake and the message reader, with the same outcomes
// told to the policy.
void attempt_node(const PolicyStep& step, ConnectionPolicy& policy, RunSettings& run) {
  if (!g_node_opener) return policy.connect_failed("this build cannot mine against a node");
  NodeOpen open = g_node_opener(step.endpoint, g_stop);
  if (!open.connected) return policy.connect_failed(open.why);
  if (!open.link) return policy.handshake_failed(false);
  policy.session_started();
  const std::string label = endpoint_label(step.endpoint);
  g_status.connected_to(step.slot, step.endpoint);
  std::fprintf(stderr, "connected to node %s:%d%s, solo mining\n", step.endpoint.host, step.endpoint.port,
               step.endpoint.tls ? " (TLS)" : "");
  reset_session_state(run.difficulty);
  std::atomic<int32_t> alive{1};
  open.link->start(&alive);
  mining::WorkerSet workers = mining::spawn_workers(run.running);
  const SessionEnd end = supervise(label, alive, policy, workers, run.running,
                                   [&open](const mining::FoundShare& share) { return open.link->submit(share); });
  mining::stop_workers(workers);
  open.link->stop();
  g_status.disconnected();
  policy.session_ended(end, open.link->answered());
}

// One connection as the policy asked for it: connect, handshake, and mine
// until the session ends, each outcome reported to the policy.
void attempt(const PolicyStep& step, ConnectionPolicy& policy, RunSettings& run) {
  if (step.endpoint.rpc) return attempt_node(step, policy, run);
  std::string why;
  g_fleet.attempt_started(step);
  std::unique_ptr<Connection> conn = net_connect(step.endpoint, g_stop, &why);
  if (!conn) {
    g_fleet.connect_failed(step, why, g_stop.load() != 0);
    return policy.connect_failed(why);
  }
  const std::string label = endpoint_label(step.endpoint);
  std::vector<std::string> kept;
  Subscription sub;
  std::string failure;
  HandshakeSettings settings = handshake_settings(label, &g_stop);
  settings.failure = &failure;
  if (!do_subscribe_authorize(*conn, g_worker, g_password, &kept, &sub, settings)) {
    // A TLS server closes on a plain client, or waits for a ClientHello
    // that never comes: nothing at all came back. Asking it in TLS tells.
    const bool silent_plain = !step.endpoint.tls && !conn->received_anything();
    conn.reset();
    g_fleet.handshake_failed(step, g_stop.load() != 0);
    return policy.handshake_failed(silent_plain, failure);
  }
  policy.session_started();
  mine(step, std::move(conn), label, std::move(kept), sub, policy, run);
}

}  // namespace

void net_reader_fn(std::vector<std::string> kept, SessionLink& link) {
  for (const std::string& line : kept) handle_pool_line(line.c_str(), static_cast<int>(line.size()), 0);
  const int silence_ms = g_timeouts.silence_s * 1000;
  // Until the first job the watchdog counts from the session's start, and
  // no other line moves it: a pool that sends only difficulty lines or pings
  // gives the miner nothing to do.
  const int64_t no_job_deadline = platform::steady_ms() + silence_ms;
  char buf[kLineBufferSize];
  for (;;) {
    const bool has_job = G.has_job.load() != 0;
    int timeout_ms = silence_ms;
    if (!has_job) {
      const int64_t left = no_job_deadline - platform::steady_ms();
      timeout_ms = left > 0 ? static_cast<int>(left) : 0;
    }
    const LineRead r = link.connection.read_line(buf, timeout_ms);
    if (r.end == NetEnd::kTimedOut) {
      // A pool that stays connected but sends nothing has lost the miner:
      // its job is stale by now.
      if (has_job)
        std::fprintf(stderr, "[pool] no line from %s for %d s; reconnecting\n", link.label.c_str(),
                     g_timeouts.silence_s);
      else
        std::fprintf(stderr, "[pool] no job from %s for %d s; reconnecting\n", link.label.c_str(),
                     g_timeouts.silence_s);
      link.went_silent.store(1);
      break;
    }
    if (r.end != NetEnd::kOk) break;
    handle_pool_line(buf, r.len, r.over);
  }
  link.alive.exchange(0);
}

void run_session(int threads, double difficulty) {
  RunSettings run{threads, difficulty};
  // Every move goes to the dashboard's record; with the debug variable set,
  // to standard error too.
  const bool debug = platform::env_value(kDebugPolicyVariable) != nullptr;
  ConnectionPolicy::Trace trace = [debug](const PolicyTransition& t) {
    g_fleet.policy_moved(t);
    if (debug) std::fprintf(stderr, "[policy] %s\n", describe(t).c_str());
  };
  ConnectionPolicy policy(N.ep, N.ep_count, g_timeouts.primary_check_s, g_stop, platform::steady_ms,
                          std::move(trace));
  for (;;) {
    const PolicyStep step = policy.next();
    std::fputs(step.message.c_str(), stderr);
    switch (step.action) {
      case PolicyStep::kStop:
        return;
      case PolicyStep::kWait:
        wait_unless_stopped(step.seconds);
        break;
      case PolicyStep::kProbeTls:
        policy.tls_probed(net_server_speaks_tls(step.endpoint));
        break;
      case PolicyStep::kConnect:
        attempt(step, policy, run);
        break;
    }
  }
}

}  // namespace stratum
