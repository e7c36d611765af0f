// The JSON reader for Stratum lines: one document in, a tree of JsonValue
// nodes out, looked up with jobj and released with jfree. It keeps no global
// state, so the session thread, the message reader and the probes may all
// parse at once; a tree is used by one thread at a time.
//
// Structure (objects, arrays, strings, literals) is read strictly and trailing
// garbage is refused. Two places are lenient on purpose, because pools send
// such text and older clients accepted it: number tokens (see jparse_value)
// and \u escapes (see jparse_strc).
//
// Nodes and their arrays come from calloc/malloc and are released with free,
// so a failed allocation can fail the parse cleanly instead of throwing.
#pragma once

#include <cstdint>
#include <memory>

namespace stratum {

enum JsonKind : int32_t {
  J_NULL = 0,
  J_BOOL = 1,
  J_NUM = 2,
  J_STR = 3,
  J_ARR = 4,
  J_OBJ = 5,
};

struct JsonPair;

// One node, allocated zero-filled. Read the value slot only after checking
// `type`. A J_NULL node is a real node, so a member whose value is null is
// found by jobj.
struct JsonValue {
  JsonKind type;
  union {
    int32_t b;          // J_BOOL: 1 true, 0 false
    double num;         // J_NUM
    char* str;          // J_STR: owned, NUL-terminated, no UTF-8 validation
    JsonValue** items;  // J_ARR: owned array of owned elements
    JsonPair* pairs;    // J_OBJ: owned array of members
  };
  int32_t count;  // elements (J_ARR), members (J_OBJ), or the bytes of str
                  // (J_STR, which may hold NUL bytes from \u0000)
  int32_t cap;    // slots allocated in items/pairs: 8 at first, then doubled
};

// One object member. Members keep document order; duplicate keys are kept.
struct JsonPair {
  char* key;       // owned, NUL-terminated
  JsonValue* val;  // owned
};

// Containers open at once; opening one more fails the whole parse. Keeps the
// recursion (and jfree's) shallow whatever a server sends.
inline constexpr int32_t kJsonMaxDepth = 200;
// Decoded bytes kept of one string; the rest of the string is read and dropped.
// A caller that reads longer strings (a node's block template carries whole
// transactions) passes a larger limit to json_parse.
inline constexpr int32_t kJsonMaxString = 4095;
// Characters of a number token handed to the decimal reader.
inline constexpr int32_t kJsonMaxNumber = 63;

// The parse position passed down the recursion.
struct JsonCursor {
  const char* pos;  // next byte to read
  const char* end;  // one past the last byte; nothing at or after it is read
  int32_t depth;    // containers open now
  int32_t max_string = kJsonMaxString;  // decoded bytes kept of one string (no fewer)
};


// Parses exactly len bytes at text (no terminator needed) as one value,
// optionally surrounded by white space. Returns the root, owned by the caller,
// or null when len is 0, the text is malformed or anything but white space
// follows the value; on failure nothing stays allocated. Never prints.
// `max_string` (at least kJsonMaxString) bounds the bytes kept of a string.
JsonValue* json_parse(const char* text, uint32_t len, int32_t max_string = kJsonMaxString);

// Skips white space and reads one value, advancing c->pos past it. Returns the
// new node or null.
JsonValue* jparse_value(JsonCursor* c);

// With c->pos on an opening double quote, reads one string token and returns
// it decoded in a malloc'd block of exact size, c->pos past the closing quote;
// null on failure. *len (when given) gets the decoded byte count.
char* jparse_strc(JsonCursor* c, int32_t* len = nullptr);

// The value of the first member, in document order, whose key begins with
// name (compared over strlen(name) bytes only, so a key idx answers a lookup
// of id when it comes first). Null unless obj is a J_OBJ with at least one
// member, or when no key matches. The node still belongs to the tree.
JsonValue* jobj(const JsonValue* obj, const char* name);

// Releases a node and everything it owns; does nothing for null.
void jfree(JsonValue* v);

// A parsed tree with its owner: freed with jfree on every path out.
struct JsonFree {
  void operator()(JsonValue* v) const { jfree(v); }
};
using JsonTree = std::unique_ptr<JsonValue, JsonFree>;

// json_parse into an owned tree (null when the text does not parse).
inline JsonTree json_parse_tree(const char* text, uint32_t len, int32_t max_string = kJsonMaxString) {
  return JsonTree(json_parse(text, len, max_string));
}

}  // namespace stratum
