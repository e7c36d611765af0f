// libFuzzer target for the connection policy: the input is what the
// servers do, one decision per byte (how each connect and handshake ends,
// when each session gets its job, answers shares, closes, stalls or
// redirects, and to where), played against the policy by the simulated
// miner of the unit tests on a simulated clock; the miner is stopped when
// the input runs out. No thread and no socket: everything runs on the
// calling thread. Checked for every input: each transition is an allowed
// one and starts where the last ended, time passes between steps (no loop
// without a wait), the stop is obeyed within a second in whatever state it
// comes, and connections are never opened faster than two a second.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "stratum/connection_policy.h"
#include "tests/unit/stratum/policy_sim.h"

namespace {

using stratum::Endpoint;
using stratum::sim::ConnectOutcome;
using stratum::sim::HandshakeOutcome;
using stratum::sim::SessionScript;

Endpoint server(const char* host, int port, int tls) {
  Endpoint ep{};
  std::snprintf(ep.host, sizeof ep.host, "%s", host);
  ep.port = port;
  ep.tls = tls;
  return ep;
}

// Servers that answer each question with the next byte of the input.
class InputServers : public stratum::sim::FakeServers {
 public:
  InputServers(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  ConnectOutcome connect(const Endpoint&, int64_t) override {
    return static_cast<ConnectOutcome>(byte() % 4);
  }

  HandshakeOutcome handshake(const Endpoint&, int64_t) override {
    return static_cast<HandshakeOutcome>(byte() % 3);
  }

  SessionScript session(const Endpoint& ep, int64_t) override {
    const uint8_t a = byte();
    const uint8_t b = byte();
    const uint8_t c = byte();
    SessionScript s;
    s.job_s = static_cast<int>(a % 8) - 1;  // never, or within 6 s
    s.accepts = (a & 0x80) != 0;
    s.lines = (a & 0x40) != 0;
    s.share_every_s = 1 + (c >> 4) % 8;
    const int at = c % 16;
    switch (b % 4) {
      case 0:  // ends on its own after a while: closed, or silent
        s.close_s = 60 + 60 * (b >> 2);
        break;
      case 1:
        s.close_s = at;
        break;
      case 2: {
        s.redirect_s = at;
        static const char* const hosts[] = {"", "p", "s", "r"};
        const int which = (b >> 2) % 4;
        s.redirect.same_server = which == 0;
        if (which != 0) {
          s.redirect.host = hosts[which];
          s.redirect.port = which == 1 ? 1 : which == 2 ? 2 : 9;
          s.redirect.wait_s = (b >> 4) % 4 == 3 ? 30 : 0;
        }
        (void)ep;
        break;
      }
      case 3:
        s.stalls = true;
        s.close_s = 60 + at;
        break;
    }
    return s;
  }

  bool unchanged(const Endpoint&, int64_t, int64_t) override { return true; }
  bool speaks_tls(const Endpoint&, int64_t) override { return (byte() & 1) != 0; }
  bool healthy(const Endpoint&, int64_t) override { return false; }
  bool exhausted() const override { return at_ >= size_; }

 private:
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte: TLS or not, and one or two configured servers.
  const int tls = data[0] & 1;
  const int count = 1 + ((data[0] >> 1) & 1);
  const Endpoint endpoints[2] = {server("p", 1, tls), server("s", 2, tls)};
  InputServers servers(data + 1, size - 1);
  stratum::sim::SimSettings settings;
  settings.duration_ms = 24LL * 3600 * 1000;
  stratum::sim::SimMiner miner(servers, endpoints, count, settings);
  if (!miner.run()) std::abort();  // the stop was not obeyed, or steps came without time passing

  stratum::PolicyState at = stratum::PolicyState::kReady;
  for (const stratum::PolicyTransition& t : miner.transitions) {
    if (t.from != at || !stratum::policy_transition_allowed(t.from, t.to)) std::abort();
    at = t.to;
  }
  if (at != stratum::PolicyState::kStopped) std::abort();
  if (miner.max_attempts_per_minute() > 120) std::abort();
  return 0;
}
