// The JSON reader: strict structure, lenient numbers and \u escapes, the
// silent limits, prefix lookup, and never reading past the given length.
#include "stratum/json_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace stratum {
namespace {

struct TreeDeleter {
  void operator()(JsonValue* v) const { jfree(v); }
};
using Tree = std::unique_ptr<JsonValue, TreeDeleter>;

// Parses text from a heap block of exactly its size, with no terminator after
// it, so that under AddressSanitizer any read past the length is reported.
Tree parse(std::string_view text) {
  std::unique_ptr<char[]> exact(new char[text.size()]);
  std::memcpy(exact.get(), text.data(), text.size());
  return Tree(json_parse(exact.get(), static_cast<uint32_t>(text.size())));
}

std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

constexpr int kFails = -1;

struct ShapeCase {
  const char* name;
  std::string_view text;
  int kind;       // the root's JsonKind, or kFails
  int count = 0;  // elements or members, for a container
};

// Bytes as they come off the wire; some cases hold bytes a string literal
// cannot end on, hence the explicit lengths.
const ShapeCase kShapeCases[] = {
    {"empty buffer", "", kFails},
    {"white space only", " \t\r\n", kFails},
    {"form feed is not white space", "\f1", kFails},
    {"vertical tab is not white space", "1\v", kFails},
    {"empty array", "[]", J_ARR},
    {"empty array with spaces", " [ \t] \r\n", J_ARR},
    {"empty object", "{}", J_OBJ},
    {"empty object with spaces", "{ \n }", J_OBJ},
    {"array trailing comma", "[1,]", kFails},
    {"object trailing comma", "{\"a\":1,}", kFails},
    {"elements separated by a space", "[1 2]", kFails},
    {"member without colon", "{\"a\" 1}", kFails},
    {"member without value", "{\"a\":}", kFails},
    {"numeric key", "{1:2}", kFails},
    {"unquoted key", "{a:1}", kFails},
    {"lone comma in array", "[,]", kFails},
    {"unclosed array", "[1", kFails},
    {"unclosed array after comma", "[1,", kFails},
    {"unclosed object", "{\"a\":1", kFails},
    {"key at end", "{\"a\"", kFails},
    {"mismatched close", "[1}", kFails},
    {"lone close", "]", kFails},
    {"true", "true", J_BOOL},
    {"false", "false", J_BOOL},
    {"null with spaces", "  null  ", J_NULL},
    {"truex", "truex", kFails},
    {"truex in array", "[truex]", kFails},
    {"tru at end", "tru", kFails},
    {"nul at end", "nul", kFails},
    {"falsey", "falsey", kFails},
    {"not a value", "x", kFails},
    {"hex number", "0x10", kFails},
    {"trailing garbage after object", "{} x", kFails},
    {"extra close bracket", "[]]", kFails},
    {"two values", "1 2", kFails},
    {"two strings", "\"a\"\"b\"", kFails},
    {"NUL after value", std::string_view("[]\0", 3), kFails},
    {"byte 0x80 after value", "[]\x80", kFails},
    {"string", "\"abc\"", J_STR},
    {"bad escape", "\"a\\x\"", kFails},
    {"unterminated string", "\"abc", kFails},
    {"backslash as last byte", "\"a\\", kFails},
    {"short unicode escape before quote", "\"\\u12\"", kFails},
    {"short unicode escape at end", "\"\\u123", kFails},
    {"notify line", "{\"id\":null,\"method\":\"mining.notify\",\"params\":[\"1\",[],true]}\n",
     J_OBJ, 3},
};

TEST(JsonParse, AcceptsOrRefusesByShape) {
  for (const ShapeCase& c : kShapeCases) {
    SCOPED_TRACE(c.name);
    Tree t = parse(c.text);
    const int actual = t ? t->type : kFails;
    EXPECT_EQ(c.kind, actual);
    if (t && (t->type == J_ARR || t->type == J_OBJ)) {
      EXPECT_EQ(c.count, t->count);
    }
  }
}

TEST(JsonParse, LiteralValues) {
  EXPECT_EQ(1, parse("true")->b);
  EXPECT_EQ(0, parse("false")->b);
}

TEST(JsonParse, NullPointerOrZeroLength) {
  EXPECT_EQ(nullptr, json_parse(nullptr, 0));
  EXPECT_EQ(nullptr, json_parse("1", 0));
}

struct NumberCase {
  const char* text;
  double value;
};

TEST(JsonParse, NumberTokensAreLenient) {
  const NumberCase cases[] = {
      {"0", 0},     {"-12.5", -12.5}, {"1E2", 100}, {"+5", 5},   {"-0.5e1", -5},
      {"-", 0},     {"e", 0},         {"e5", 0},    {"1.2.3", 1.2}, {"1e", 1},
      {"--1", 0},   {".5", 0.5},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.text);
    Tree t = parse(c.text);
    ASSERT_TRUE(t);
    ASSERT_EQ(J_NUM, t->type);
    EXPECT_EQ(c.value, t->num);
  }
}

TEST(JsonParse, LongNumberConvertsFirst63Characters) {
  const std::string digits = std::string("9") + std::string(99, '1');
  // The whole run is consumed: the element after it is still read.
  Tree t = parse(std::string("[") + digits + ",7]");
  ASSERT_TRUE(t);
  ASSERT_EQ(2, t->count);
  EXPECT_EQ(std::strtod(digits.substr(0, 63).c_str(), nullptr), t->items[0]->num);
  EXPECT_EQ(7, t->items[1]->num);
}

struct StringCase {
  const char* name;
  std::string_view json;
  std::string_view bytes;  // decoded, without the terminator
};

const StringCase kStringCases[] = {
    {"plain", "\"abc\"", "abc"},
    {"empty", "\"\"", ""},
    {"simple escapes", "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\/\b\f\n\r\t"},
    {"raw control and high bytes kept", "\"\x01\x7f\xff\"", "\x01\x7f\xff"},
    {"one-byte escape", "\"\\u0041\"", "A"},
    {"e acute", "\"\\u00e9\"", "\xC3\xA9"},
    {"last two-byte value", "\"\\u07FF\"", "\xDF\xBF"},
    {"first three-byte value", "\"\\u0800\"", "\xE0\xA0\x80"},
    {"surrogates not combined", "\"\\uD83D\\uDE00\"", "\xED\xA0\xBD\xED\xB8\x80"},
    {"conversion stops at non-hex", "\"\\u12G4\"", "\x12"},
    {"all four characters consumed", "\"\\u1Gxyz\"", "\x01z"},
    {"leading space and 0x prefix", "\"\\u 0x1\"", "\x01"},
    {"sign wraps to three bytes", "\"\\u-001\"", "\xFF\xBF\xBF"},
    {"no digits give a NUL byte", std::string_view("\"a\\uzzzzb\""),
     std::string_view("a\0b", 3)},
};

TEST(JsonParse, StringEscapes) {
  for (const StringCase& c : kStringCases) {
    SCOPED_TRACE(c.name);
    Tree t = parse(c.json);
    ASSERT_TRUE(t);
    ASSERT_EQ(J_STR, t->type);
    EXPECT_EQ(c.bytes, std::string_view(t->str, c.bytes.size()));
    EXPECT_EQ('\0', t->str[c.bytes.size()]);
  }
}

TEST(JsonParse, LongStringKeeps4095Bytes) {
  // The dropped bytes are still read: the next element follows.
  Tree t = parse(std::string("[\"") + std::string(5000, 'a') + "\",7]");
  ASSERT_TRUE(t);
  ASSERT_EQ(2, t->count);
  EXPECT_EQ(std::string(4095, 'a'), t->items[0]->str);
  EXPECT_EQ(7, t->items[1]->num);
}

TEST(JsonParse, ALargerStringLimitKeepsLongerStringsUpToIt) {
  // Past the built-in part and through several doublings of the rest; cut
  // at the limit given, the rest read and dropped; escapes decoded past the
  // first 4095 bytes too.
  const struct {
    size_t length;
    int32_t limit;
    size_t kept;
  } cases[] = {{5000, 100000, 5000}, {70000, 100000, 70000}, {100000, 100000, 100000}, {150001, 100000, 100000},
               {5000, 10, 4095}};
  for (const auto& c : cases) {
    std::string body(c.length, 'b');
    body[c.length - 1] = 'z';
    const std::string text = "[\"" + body.substr(0, c.length - 1) + "\\u007a\",7]";
    Tree t(stratum::json_parse(text.data(), static_cast<uint32_t>(text.size()), c.limit));
    ASSERT_TRUE(t) << c.length;
    ASSERT_EQ(2, t->count);
    EXPECT_EQ(static_cast<size_t>(t->items[0]->count), c.kept) << c.length;
    EXPECT_EQ(std::string(t->items[0]->str, c.kept), body.substr(0, c.kept)) << c.length;
    EXPECT_EQ(7, t->items[1]->num);
  }
}

TEST(JsonParse, StringLimitCutsEncodedCodePoint) {
  Tree t = parse(std::string("\"") + std::string(4094, 'a') + "\\u00e9tail\"");
  ASSERT_TRUE(t);
  EXPECT_EQ(std::string(4094, 'a') + "\xC3", t->str);
}

TEST(JsonParse, NestingLimitIs200) {
  EXPECT_TRUE(parse(nested_arrays(200)));
  EXPECT_FALSE(parse(nested_arrays(201)));
  EXPECT_FALSE(parse(std::string(201, '{')));
  // Objects count as containers too: 100 arrays each holding an object.
  std::string mixed;
  for (int i = 0; i < 100; ++i) mixed += "[{\"k\":";
  mixed += "1";
  for (int i = 0; i < 100; ++i) mixed += "}]";
  EXPECT_TRUE(parse(mixed));
  EXPECT_FALSE(parse(std::string("[") + mixed + "]"));
}

TEST(JsonParse, DepthReturnsAfterEachContainer) {
  // Two siblings each reaching depth 200: the first must not use up the
  // budget of the second.
  Tree t = parse(std::string("[") + nested_arrays(199) + "," + nested_arrays(199) + "]");
  ASSERT_TRUE(t);
  EXPECT_EQ(2, t->count);
}

TEST(JsonParse, SlotsStartAt8AndDouble) {
  const struct {
    int elements;
    int cap;
  } cases[] = {{1, 8}, {8, 8}, {9, 16}, {17, 32}, {100, 128}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elements);
    std::string arr = "[";
    std::string obj = "{";
    for (int i = 0; i < c.elements; ++i) {
      if (i) {
        arr += ',';
        obj += ',';
      }
      arr += std::to_string(i);
      obj += std::string("\"k") + std::to_string(i) + "\":" + std::to_string(i);
    }
    Tree a = parse(arr + "]");
    Tree o = parse(obj + "}");
    ASSERT_TRUE(a);
    ASSERT_TRUE(o);
    EXPECT_EQ(c.elements, a->count);
    EXPECT_EQ(c.cap, a->cap);
    EXPECT_EQ(c.elements, o->count);
    EXPECT_EQ(c.cap, o->cap);
    // Document order is kept.
    for (int i = 0; i < c.elements; ++i) {
      EXPECT_EQ(i, a->items[i]->num);
      EXPECT_EQ(std::string("k") + std::to_string(i), o->pairs[i].key);
    }
  }
}

TEST(JsonLookup, PrefixMatchFirstInDocumentOrder) {
  Tree idx_first = parse("{\"idx\":1,\"id\":2}");
  ASSERT_TRUE(idx_first);
  ASSERT_TRUE(jobj(idx_first.get(), "id"));
  EXPECT_EQ(1, jobj(idx_first.get(), "id")->num);
  EXPECT_EQ(1, jobj(idx_first.get(), "idx")->num);
  EXPECT_EQ(nullptr, jobj(idx_first.get(), "idxx"));

  Tree id_first = parse("{\"id\":1,\"idx\":2}");
  ASSERT_TRUE(id_first);
  EXPECT_EQ(1, jobj(id_first.get(), "id")->num);
  EXPECT_EQ(2, jobj(id_first.get(), "idx")->num);

  Tree dup = parse("{\"id\":1,\"id\":2}");
  ASSERT_TRUE(dup);
  EXPECT_EQ(2, dup->count);
  EXPECT_EQ(1, jobj(dup.get(), "id")->num);
}

TEST(JsonLookup, NullMemberIsFound) {
  Tree t = parse("{\"error\":null,\"result\":true}");
  ASSERT_TRUE(t);
  const JsonValue* error = jobj(t.get(), "error");
  ASSERT_NE(nullptr, error);
  EXPECT_EQ(J_NULL, error->type);
  EXPECT_EQ(J_BOOL, jobj(t.get(), "result")->type);
}

TEST(JsonLookup, NothingOutsideNonEmptyObjects) {
  Tree arr = parse("[\"id\",1]");
  Tree empty = parse("{}");
  Tree short_key = parse("{\"i\":1}");
  EXPECT_EQ(nullptr, jobj(nullptr, "id"));
  EXPECT_EQ(nullptr, jobj(arr.get(), "id"));
  EXPECT_EQ(nullptr, jobj(empty.get(), "id"));
  EXPECT_EQ(nullptr, jobj(short_key.get(), "id"));
  EXPECT_EQ(nullptr, jobj(short_key.get(), "method"));
}

TEST(JsonParse, ReadsOnlyLenBytes) {
  // Each buffer holds more than len bytes; what lies beyond len must not
  // matter, whether it would complete the value or spoil it.
  const struct {
    std::string_view buffer;
    uint32_t len;
    int kind;
  } cases[] = {
      {"[1]garbage", 3, J_ARR},
      {"123456", 3, J_NUM},
      {"\"abc\"", 4, kFails},
      {"true", 3, kFails},
      {"[1,2]", 4, kFails},
      {"\"\\u00e9\"", 6, kFails},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.buffer);
    std::vector<char> exact(c.buffer.begin(), c.buffer.end());
    Tree t(json_parse(exact.data(), c.len));
    EXPECT_EQ(c.kind, t ? t->type : kFails);
    if (t && t->type == J_NUM) {
      EXPECT_EQ(123, t->num);
    }
  }
}

TEST(JsonParse, NestedValuesAreReachable) {
  Tree t = parse(
      "{\"id\":4,\"result\":[\"sub\",\"f000000f\",4],\"error\":[21,\"Stale\",null]}");
  ASSERT_TRUE(t);
  const JsonValue* result = jobj(t.get(), "result");
  ASSERT_TRUE(result);
  ASSERT_EQ(J_ARR, result->type);
  ASSERT_EQ(3, result->count);
  EXPECT_STREQ("f000000f", result->items[1]->str);
  const JsonValue* error = jobj(t.get(), "error");
  ASSERT_TRUE(error);
  ASSERT_EQ(3, error->count);
  EXPECT_EQ(21, error->items[0]->num);
  EXPECT_EQ(J_NULL, error->items[2]->type);
}

}  // namespace
}  // namespace stratum
