// Name lookups that a stop request and a deadline can leave behind.
//
// The system resolver (getaddrinfo) blocks and looks at no flag: with a
// nameserver that drops queries it holds its caller for as long as its own
// retries take (tens of seconds with several nameservers). Each lookup here
// therefore runs on a thread of its own that nobody joins; the caller waits
// for its answer in short steps, between which it looks at its stop flag and
// its deadline, and simply goes when either says so. The abandoned thread
// finishes the lookup on its own time, drops its answer and ends.
//
// While a lookup of a name is still running, a second one for the same name
// and port waits for that answer instead of starting another thread, so a
// resolver that hangs for minutes costs one thread per name, not one per
// retry.
//
// Threads: any thread may call resolve_within; the lookup threads touch only
// the shared record of their own lookup and the table of running lookups,
// each under its mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net.h"

namespace stratum {

// A blocking resolver with the shape of platform::resolve, which is the one
// used outside tests: the addresses of `host` and `port`, or none with the
// reason in *error.
using BlockingResolver = std::vector<platform::NetAddress> (*)(const char* host, int port, std::string* error);

// How often a waiting caller looks at its stop flag.
inline constexpr int kLookupStepMs = 100;

enum class LookupEnd {
  kResolved,  // *addresses holds at least one address
  kFailed,    // the resolver answered with an error; *error says which
  kTimedOut,  // no answer within the time given
  kStopped,   // the stop flag was set
};

// Resolves `host` and `port`, waiting at most `timeout_ms` for the answer and
// giving up within kLookupStepMs of `stop` being set. *error (when given)
// gets the resolver's reason on kFailed, or the reason for giving up.
LookupEnd resolve_within(const char* host, int port, const std::atomic<int32_t>& stop, int timeout_ms,
                         std::vector<platform::NetAddress>* addresses, std::string* error = nullptr,
                         BlockingResolver resolver = platform::resolve);

}  // namespace stratum
