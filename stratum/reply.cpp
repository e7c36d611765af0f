#include "stratum/reply.h"

#include <cmath>
#include <cstring>

#include "stratum/json_number.h"

namespace stratum {

std::string printable(const char* text) {
  std::string out;
  for (const char* p = text; *p && out.size() < 200; ++p) out += static_cast<unsigned char>(*p) < 0x20 ? '?' : *p;
  return out;
}

const JsonValue* json_member(const JsonValue* obj, const char* name) {
  if (!obj || obj->type != J_OBJ) return nullptr;
  for (int32_t i = 0; i < obj->count; ++i)
    if (std::strcmp(obj->pairs[i].key, name) == 0) return obj->pairs[i].val;
  return nullptr;
}

int64_t reply_id(const JsonValue* root) {
  const JsonValue* id = json_member(root, "id");
  if (!id || id->type != J_NUM) return -1;
  const double v = id->num;
  // The range check comes first: converting a double beyond int64 is undefined.
  if (!(v >= 0 && v <= static_cast<double>(kMaxReplyId)) || v != std::floor(v)) return -1;
  return static_cast<int64_t>(v);
}

ReplyError read_error(const JsonValue* error) {
  ReplyError out;
  out.text = "error";
  if (error->type == J_STR) {
    out.text += ": ";
    out.text += printable(error->str);
    return out;
  }
  const JsonValue* code = nullptr;
  const JsonValue* message = nullptr;
  if (error->type == J_ARR) {
    if (error->count >= 1) code = error->items[0];
    if (error->count >= 2) message = error->items[1];
  } else if (error->type == J_OBJ) {
    code = jobj(error, "code");
    message = jobj(error, "message");
  }
  if (code && (code->type == J_NUM || code->type == J_BOOL)) {
    out.has_code = true;
    out.code = json_int32(code);
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on literal + string.
    out.text += ' ';
    out.text += std::to_string(out.code);
  }
  if (message && message->type == J_STR) {
    out.text += ": ";
    out.text += printable(message->str);
  }
  return out;
}

ReplyVerdict read_verdict(const JsonValue* root) {
  ReplyVerdict out;
  const JsonValue* error = jobj(root, "error");
  if (error && error->type != J_NULL) {
    ReplyError e = read_error(error);
    out.verdict = !e.has_code ? Verdict::kRejected
                  : e.code == 21 ? Verdict::kStale
                  : e.code == 22 ? Verdict::kDuplicate
                                 : Verdict::kRejected;
    out.reason = std::move(e.text);
    return out;
  }
  const JsonValue* result = jobj(root, "result");
  if (result && result->type == J_BOOL && result->b == 0) {
    // false is a refusal whatever the error member says.
    out.verdict = Verdict::kRejected;
    out.reason = "result false";
  } else if (result && (result->type == J_BOOL || result->type == J_NUM || result->type == J_STR)) {
    out.verdict = Verdict::kAccepted;
  }
  return out;
}

const char* verdict_word(Verdict verdict) {
  switch (verdict) {
    case Verdict::kStale:
      return "stale";
    case Verdict::kDuplicate:
      return "duplicate";
    default:
      return "rejected";
  }
}

}  // namespace stratum
