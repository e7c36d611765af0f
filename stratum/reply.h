// How the pool's replies to our requests are read: the id a reply answers
// and the verdict it carries. One reading for the handshake, the submit
// ledger and the share lines, so what is counted and what is printed agree.
// No state; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "stratum/json_reader.h"

namespace stratum {

// The member called exactly `name`; when the pool repeats it, the first in
// document order (as jobj takes it). Null when there is none or obj is no
// object. Unlike jobj it does not match key prefixes: a reply whose first
// member is "idle" has no "id".
const JsonValue* json_member(const JsonValue* obj, const char* name);

// The largest request id read back: every whole number up to it is exact in
// a double.
inline constexpr int64_t kMaxReplyId = 9007199254740992;  // 2^53

// The request id a reply answers: its member "id" when that is a JSON number
// with a whole value from 0 to kMaxReplyId; -1 otherwise (missing, null,
// text, a fraction, negative or out of range, such as 1e300). Pools echo the
// id as we sent it, a number.
int64_t reply_id(const JsonValue* root);

// A reply's error member, as pools write it: [code, "message", traceback]
// or {"code": code, "message": "..."}, or a bare text.
struct ReplyError {
  bool has_code = false;
  int32_t code = 0;  // a number truncated toward zero, a boolean as 0 or 1
  std::string text;  // "error 21: Job not found", "error: bad share", "error"
};

// Reads `error` (not null, not J_NULL).
ReplyError read_error(const JsonValue* error);

// What a reply to a submit says about the share, and which counter it goes to.
enum class Verdict {
  kNone,       // nothing usable: result absent, null, an array or an object, and no error
  kAccepted,   // result true, a number or a text, and no error
  kRejected,   // result false, or an error other than 21 and 22
  kStale,      // error 21 (job not found)
  kDuplicate,  // error 22
};

struct ReplyVerdict {
  Verdict verdict = Verdict::kNone;
  std::string reason;  // for the refusals: the pool's words, or "result false"
};

// The verdict of a reply line's tree. The error and result members are
// looked up the way the message reader looks members up (jobj).
ReplyVerdict read_verdict(const JsonValue* root);

// Text from the pool, fit for one line of ours: at most 200 bytes, control
// characters shown as '?'.
std::string printable(const char* text);

// The word of the share line and the counter for a refusal: "rejected",
// "stale" or "duplicate".
const char* verdict_word(Verdict verdict);

}  // namespace stratum
