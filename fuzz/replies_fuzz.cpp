// libFuzzer target for the replies to our submits: the input's first two
// bytes say how many submits are open (ids from kFirstSubmitId on, a little
// more than the ledger keeps, so that the oldest are forgotten), the rest
// is the lines a pool sends. Each line's id is matched against a model of
// the open submits: the ledger must hand out exactly the submit the model
// says is open, each once; the verdict and the error text must be what the
// counters and the share lines can use (a refusal has its reason, stale and
// duplicate carry their codes, nothing unprintable reaches our output). One
// ledger per input, so ids start over; no thread, no socket.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "stratum/json_reader.h"
#include "stratum/reply.h"
#include "stratum/submit_ledger.h"

namespace {

using stratum::JsonValue;

constexpr size_t kMaxLine = 8191;  // what the line reader hands over at most

bool printable_text(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

void check_error(const JsonValue* error) {
  const stratum::ReplyError e = stratum::read_error(error);
  if (e.text.rfind("error", 0) != 0 || !printable_text(e.text) || e.text.size() > 240) __builtin_trap();
  if (e.has_code && e.text.rfind("error " + std::to_string(e.code), 0) != 0) __builtin_trap();
}

void check_verdict(const JsonValue* root) {
  const stratum::ReplyVerdict v = stratum::read_verdict(root);
  const JsonValue* error = stratum::jobj(root, "error");
  const bool has_error = error != nullptr && error->type != stratum::J_NULL;
  if (has_error) check_error(error);
  switch (v.verdict) {
    case stratum::Verdict::kNone:
    case stratum::Verdict::kAccepted:
      if (has_error || !v.reason.empty()) __builtin_trap();
      break;
    case stratum::Verdict::kStale:
      if (v.reason.rfind("error 21", 0) != 0) __builtin_trap();
      break;
    case stratum::Verdict::kDuplicate:
      if (v.reason.rfind("error 22", 0) != 0) __builtin_trap();
      break;
    case stratum::Verdict::kRejected:
      if (v.reason.empty()) __builtin_trap();
      break;
  }
  if (!printable_text(v.reason) || v.reason.size() > 240) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  using stratum::SubmitLedger;
  const size_t opened = (size_t{data[0]} | size_t{data[1]} << 8) % (SubmitLedger::kMaxPending + 64);
  SubmitLedger ledger;
  std::set<int64_t> open;
  uint64_t forgotten = 0;
  for (size_t i = 0; i < opened; ++i) {
    const int64_t id = ledger.next_id();
    if (id != stratum::kFirstSubmitId + static_cast<int64_t>(i)) __builtin_trap();
    ledger.sent({id, "job", static_cast<uint32_t>(i), 0});
    open.insert(id);
    if (open.size() > SubmitLedger::kMaxPending) {
      open.erase(open.begin());
      ++forgotten;
    }
  }
  if (ledger.take_forgotten() != forgotten || ledger.forgotten_total() != forgotten || ledger.pending() != open.size())
    __builtin_trap();

  const char* text = reinterpret_cast<const char*>(data + 2);
  const size_t length = size - 2;
  uint64_t answered = 0;
  for (size_t pos = 0; pos < length;) {
    const void* lf = std::memchr(text + pos, '\n', length - pos);
    const size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text) : length;
    std::string line(text + pos, end - pos < kMaxLine ? end - pos : kMaxLine);
    pos = end + 1;
    const stratum::JsonTree tree = stratum::json_parse_tree(line.c_str(), static_cast<uint32_t>(line.size()));
    const JsonValue* root = tree.get();
    if (!root) continue;
    const int64_t id = stratum::reply_id(root);
    if (id < -1 || id > stratum::kMaxReplyId) __builtin_trap();
    const bool expected = id >= 0 && open.erase(id) > 0;
    const auto taken = ledger.answered(id);
    if (taken.has_value() != expected) __builtin_trap();
    if (taken) {
      ++answered;
      if (taken->id != id || taken->nonce != static_cast<uint32_t>(id - stratum::kFirstSubmitId) ||
          taken->job_id != "job")
        __builtin_trap();
    }
    check_verdict(root);
  }
  if (ledger.pending() != open.size() || ledger.answered_total() != answered || ledger.take_forgotten() != 0)
    __builtin_trap();
  ledger.clear();
  if (ledger.pending() != 0) __builtin_trap();
  return 0;
}
