// The JSON reader: a recursive descent over a byte range that never reads past
// its end. Any thread may call it; it touches only the tree it builds.
#include "stratum/json_reader.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "mining/decimal.h"

namespace stratum {

namespace {

// Exactly the four JSON white-space bytes; form feed and vertical tab are not.
bool is_space(char ch) { return ch == '\t' || ch == '\n' || ch == '\r' || ch == ' '; }

void skip_space(JsonCursor* c) {
  while (c->pos < c->end && is_space(*c->pos)) ++c->pos;
}

bool at(const JsonCursor* c, char ch) { return c->pos < c->end && *c->pos == ch; }

// Characters a number token is made of. The run is taken whole and the decimal
// reader decides where the number ends, so "1.2.3" reads as 1.2 and "-" as 0.
bool is_number_char(char ch) {
  return (ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == '.' || ch == 'e' ||
         ch == 'E';
}

JsonValue* new_node(JsonKind type) {
  auto* v = static_cast<JsonValue*>(std::calloc(1, sizeof(JsonValue)));
  if (v) v->type = type;
  return v;
}

// Makes room for one more element or member: 8 slots at first, then doubling.
// On failure the old slots are untouched and still owned by the node.
template <typename Slot>
bool make_room(Slot** slots, int32_t count, int32_t* cap) {
  if (count < *cap) return true;
  if (*cap > INT32_MAX / 2) return false;
  const int32_t grown = *cap == 0 ? 8 : *cap * 2;
  void* p = std::realloc(*slots, sizeof(Slot) * static_cast<size_t>(grown));
  if (!p) return false;
  *slots = static_cast<Slot*>(p);
  *cap = grown;
  return true;
}

// Decoded string bytes, at most `limit` of them; later bytes of the same
// string are dropped so an overlong string still parses. The first
// kJsonMaxString live here; a larger limit spills into a block from malloc,
// grown by doubling (`failed` when that allocation fails).
struct StringScratch {
  explicit StringScratch(int32_t max) : limit(max) {}
  ~StringScratch() { std::free(heap); }
  StringScratch(const StringScratch&) = delete;
  StringScratch& operator=(const StringScratch&) = delete;

  void keep(unsigned long byte) {
    if (kept >= limit) return;
    if (kept < kJsonMaxString) {
      bytes[kept++] = static_cast<char>(byte & 0xFF);
      return;
    }
    if (kept >= heap_cap && !grow()) return;
    heap[kept++] = static_cast<char>(byte & 0xFF);
  }
  // The kept bytes, contiguous.
  const char* data() const { return heap ? heap : bytes; }

  char bytes[kJsonMaxString + 1];
  int32_t kept = 0;
  int32_t limit;
  char* heap = nullptr;
  int32_t heap_cap = 0;
  bool failed = false;

 private:
  bool grow() {
    const int64_t wanted = heap_cap ? 2 * static_cast<int64_t>(heap_cap) : 4 * static_cast<int64_t>(kJsonMaxString);
    const int32_t cap = static_cast<int32_t>(wanted < limit ? wanted : limit);
    char* grown = static_cast<char*>(std::realloc(heap, static_cast<size_t>(cap)));
    if (!grown) {
      failed = true;
      limit = kept;  // nothing more is kept
      return false;
    }
    if (!heap) std::memcpy(grown, bytes, static_cast<size_t>(kept));
    heap = grown;
    heap_cap = cap;
    return true;
  }
};

// A \u code point as 1, 2 or 3 UTF-8 bytes, each cut to 8 bits. Surrogate
// halves are encoded one by one, never combined, and a value wrapped around by
// a sign in the escape still yields three bytes.
void keep_utf8(StringScratch* s, unsigned long cp) {
  if (cp < 0x80) {
    s->keep(cp);
  } else if (cp <= 0x7FF) {
    s->keep(0xC0 | (cp >> 6));
    s->keep(0x80 | (cp & 0x3F));
  } else {
    s->keep(0xE0 | (cp >> 12));
    s->keep(0x80 | ((cp >> 6) & 0x3F));
    s->keep(0x80 | (cp & 0x3F));
  }
}

JsonValue* parse_literal(JsonCursor* c, const char* word, JsonKind type, int32_t b) {
  const size_t n = std::strlen(word);
  if (static_cast<size_t>(c->end - c->pos) < n || std::memcmp(c->pos, word, n) != 0) {
    return nullptr;
  }
  JsonValue* v = new_node(type);
  if (!v) return nullptr;
  if (type == J_BOOL) v->b = b;
  c->pos += n;
  return v;
}

JsonValue* parse_number(JsonCursor* c) {
  const char* start = c->pos;
  while (c->pos < c->end && is_number_char(*c->pos)) ++c->pos;
  const size_t run = static_cast<size_t>(c->pos - start);
  if (run == 0) return nullptr;
  char token[kJsonMaxNumber + 1];
  const size_t n = run < static_cast<size_t>(kJsonMaxNumber) ? run : kJsonMaxNumber;
  std::memcpy(token, start, n);
  token[n] = '\0';
  JsonValue* v = new_node(J_NUM);
  if (!v) return nullptr;
  v->num = mining::read_decimal(token);
  return v;
}

// Kept out of line so the 4 KiB string scratch sits only on this call's stack
// and not on every level of a deeply nested document (a reader thread's stack
// may be small).
[[gnu::noinline]] JsonValue* parse_string(JsonCursor* c) {
  int32_t len = 0;
  char* s = jparse_strc(c, &len);
  if (!s) return nullptr;
  JsonValue* v = new_node(J_STR);
  if (!v) {
    std::free(s);
    return nullptr;
  }
  v->str = s;
  v->count = len;
  return v;
}

// c->pos is just past the opening bracket.
JsonValue* parse_array(JsonCursor* c) {
  JsonValue* arr = new_node(J_ARR);
  if (!arr) return nullptr;
  skip_space(c);
  if (at(c, ']')) {
    ++c->pos;
    return arr;
  }
  for (;;) {
    JsonValue* item = jparse_value(c);
    if (!item) break;
    if (!make_room(&arr->items, arr->count, &arr->cap)) {
      jfree(item);
      break;
    }
    arr->items[arr->count++] = item;
    skip_space(c);
    if (at(c, ',')) {
      ++c->pos;
      continue;
    }
    if (at(c, ']')) {
      ++c->pos;
      return arr;
    }
    break;
  }
  jfree(arr);
  return nullptr;
}

// c->pos is just past the opening brace.
JsonValue* parse_object(JsonCursor* c) {
  JsonValue* obj = new_node(J_OBJ);
  if (!obj) return nullptr;
  skip_space(c);
  if (at(c, '}')) {
    ++c->pos;
    return obj;
  }
  for (;;) {
    // After a comma a key must follow, so a trailing comma fails here.
    skip_space(c);
    if (!at(c, '"')) break;
    char* key = jparse_strc(c);
    if (!key) break;
    skip_space(c);
    if (!at(c, ':')) {
      std::free(key);
      break;
    }
    ++c->pos;
    JsonValue* val = jparse_value(c);
    if (!val) {
      std::free(key);
      break;
    }
    if (!make_room(&obj->pairs, obj->count, &obj->cap)) {
      std::free(key);
      jfree(val);
      break;
    }
    obj->pairs[obj->count++] = JsonPair{key, val};
    skip_space(c);
    if (at(c, ',')) {
      ++c->pos;
      continue;
    }
    if (at(c, '}')) {
      ++c->pos;
      return obj;
    }
    break;
  }
  jfree(obj);
  return nullptr;
}

}  // namespace

JsonValue* jparse_value(JsonCursor* c) {
  skip_space(c);
  if (c->pos >= c->end) return nullptr;
  switch (*c->pos) {
    case '"':
      return parse_string(c);
    case '[':
    case '{': {
      if (c->depth >= kJsonMaxDepth) return nullptr;
      const bool is_array = *c->pos == '[';
      ++c->depth;
      ++c->pos;
      JsonValue* v = is_array ? parse_array(c) : parse_object(c);
      --c->depth;
      return v;
    }
    // A literal is judged on its own bytes only; what follows it ("truex")
    // is refused by the enclosing container or by json_parse.
    case 't':
      return parse_literal(c, "true", J_BOOL, 1);
    case 'f':
      return parse_literal(c, "false", J_BOOL, 0);
    case 'n':
      return parse_literal(c, "null", J_NULL, 0);
    default:
      return parse_number(c);
  }
}

char* jparse_strc(JsonCursor* c, int32_t* len) {
  if (!at(c, '"')) return nullptr;
  ++c->pos;
  StringScratch s(c->max_string > kJsonMaxString ? c->max_string : kJsonMaxString);
  while (c->pos < c->end) {
    const char ch = *c->pos;
    if (ch == '"') {
      if (s.failed) return nullptr;
      char* out = static_cast<char*>(std::malloc(static_cast<size_t>(s.kept) + 1));
      if (!out) return nullptr;
      std::memcpy(out, s.data(), static_cast<size_t>(s.kept));
      out[s.kept] = '\0';
      ++c->pos;
      if (len) *len = s.kept;
      return out;
    }
    if (ch != '\\') {
      // Control bytes and bytes of 0x80 and above are kept as they are.
      s.keep(static_cast<unsigned char>(ch));
      ++c->pos;
      continue;
    }
    if (c->end - c->pos < 2) return nullptr;
    switch (c->pos[1]) {
      case '"':
      case '\\':
      case '/':
        s.keep(static_cast<unsigned char>(c->pos[1]));
        break;
      case 'b':
        s.keep(8);
        break;
      case 'f':
        s.keep(12);
        break;
      case 'n':
        s.keep(10);
        break;
      case 'r':
        s.keep(13);
        break;
      case 't':
        s.keep(9);
        break;
      case 'u': {
        if (c->end - c->pos < 6) return nullptr;
        // strtoul decides what the four characters mean: leading white space,
        // a sign and a 0x prefix pass, it stops at the first non-hex digit and
        // no digits give 0. All four are consumed regardless.
        char digits[5];
        std::memcpy(digits, c->pos + 2, 4);
        digits[4] = '\0';
        keep_utf8(&s, std::strtoul(digits, nullptr, 16));
        c->pos += 4;
        break;
      }
      default:
        return nullptr;
    }
    c->pos += 2;
  }
  return nullptr;
}

JsonValue* json_parse(const char* text, uint32_t len, int32_t max_string) {
  if (!text || len == 0) return nullptr;
  JsonCursor c{text, text + len, 0, max_string};
  JsonValue* v = jparse_value(&c);
  if (!v) return nullptr;
  skip_space(&c);
  if (c.pos != c.end) {
    jfree(v);
    return nullptr;
  }
  return v;
}

JsonValue* jobj(const JsonValue* obj, const char* name) {
  if (!obj || obj->type != J_OBJ || obj->count < 1 || !name) return nullptr;
  const size_t n = std::strlen(name);
  for (int32_t i = 0; i < obj->count; ++i) {
    if (std::strncmp(obj->pairs[i].key, name, n) == 0) return obj->pairs[i].val;
  }
  return nullptr;
}

void jfree(JsonValue* v) {
  if (!v) return;
  switch (v->type) {
    case J_ARR:
      for (int32_t i = 0; i < v->count; ++i) jfree(v->items[i]);
      std::free(v->items);
      break;
    case J_OBJ:
      for (int32_t i = 0; i < v->count; ++i) {
        std::free(v->pairs[i].key);
        jfree(v->pairs[i].val);
      }
      std::free(v->pairs);
      break;
    case J_STR:
      std::free(v->str);
      break;
    case J_NULL:
    case J_BOOL:
    case J_NUM:
      break;
  }
  std::free(v);
}

}  // namespace stratum
