#include "solo/block_template.h"

#include <cmath>
#include <cstring>

#include "mining/hex.h"
#include "mining/sha256d.h"
#include "solo/rpc_client.h"

namespace solo {

namespace {

using stratum::J_ARR;
using stratum::J_NUM;
using stratum::J_OBJ;
using stratum::J_STR;
using stratum::JsonValue;

// A whole number in [lo, hi]; JSON numbers are doubles, exact up to 2^53.
bool whole(const JsonValue* v, double lo, double hi, int64_t* out) {
  if (!v || v->type != J_NUM || !std::isfinite(v->num) || v->num < lo || v->num > hi) return false;
  if (std::floor(v->num) != v->num) return false;
  *out = static_cast<int64_t>(v->num);
  return true;
}

// 64 hex digits of a hash as the node writes it (most significant first)
// into internal byte order.
bool read_hash(const JsonValue* v, uint8_t out[32]) {
  uint8_t bytes[32];
  if (!v || v->type != J_STR || !hex_bytes(v->str, static_cast<size_t>(v->count), bytes, 32)) return false;
  for (int i = 0; i < 32; ++i) out[i] = bytes[31 - i];
  return true;
}

mining::u256 u256_of_be(const uint8_t be[32]) {
  mining::u256 v;
  for (int limb = 0; limb < 4; ++limb) {
    uint64_t x = 0;
    for (int i = 0; i < 8; ++i) x = (x << 8) | be[(3 - limb) * 8 + i];
    v.limb[static_cast<size_t>(limb)] = x;
  }
  return v;
}

bool greater(const mining::u256& a, const mining::u256& b) {
  for (int i = 3; i >= 0; --i) {
    if (a.limb[static_cast<size_t>(i)] != b.limb[static_cast<size_t>(i)])
      return a.limb[static_cast<size_t>(i)] > b.limb[static_cast<size_t>(i)];
  }
  return false;
}

// Reading a transaction serialisation; every step checks the length left.
struct Reader {
  const uint8_t* p;
  size_t left;

  bool skip(size_t n) {
    if (n > left) return false;
    p += n;
    left -= n;
    return true;
  }
  bool varint(uint64_t* v) {
    if (left < 1) return false;
    const uint8_t first = p[0];
    size_t n = first < 0xfd ? 0 : first == 0xfd ? 2 : first == 0xfe ? 4 : 8;
    if (left < 1 + n) return false;
    uint64_t x = first < 0xfd ? first : 0;
    for (size_t i = 0; i < n; ++i) x |= static_cast<uint64_t>(p[1 + i]) << (8 * i);
    skip(1 + n);
    *v = x;
    return true;
  }
  // A length-prefixed byte string.
  bool bytes() {
    uint64_t n = 0;
    return varint(&n) && n <= left && skip(static_cast<size_t>(n));
  }
};

bool fail(std::string* why, std::string text) {
  *why = std::move(text);
  return false;
}

}  // namespace

mining::u256 max_target() {
  mining::u256 t;
  mining::target_from_compact(t, 0x207fffff);
  return t;
}

bool hex_bytes(const char* text, size_t text_len, uint8_t* out, size_t n) {
  if (text_len != 2 * n) return false;
  return mining::from_hex(text, out, n) == 0;
}

bool transaction_ids(const uint8_t* data, size_t len, uint8_t txid[32], uint8_t wtxid[32], bool* witness) {
  Reader r{data, len};
  if (!r.skip(4)) return false;
  const bool segwit = r.left >= 2 && r.p[0] == 0 && r.p[1] == 1;
  if (segwit) r.skip(2);
  const uint8_t* body = r.p;  // inputs and outputs
  uint64_t inputs = 0, outputs = 0;
  if (!r.varint(&inputs) || inputs == 0 || inputs > len) return false;
  for (uint64_t i = 0; i < inputs; ++i)
    if (!r.skip(36) || !r.bytes() || !r.skip(4)) return false;
  if (!r.varint(&outputs) || outputs > len) return false;
  for (uint64_t i = 0; i < outputs; ++i)
    if (!r.skip(8) || !r.bytes()) return false;
  const size_t body_len = static_cast<size_t>(r.p - body);
  if (segwit) {
    for (uint64_t i = 0; i < inputs; ++i) {
      uint64_t items = 0;
      if (!r.varint(&items) || items > len) return false;
      for (uint64_t k = 0; k < items; ++k)
        if (!r.bytes()) return false;
    }
  }
  if (!r.skip(4) || r.left != 0) return false;
  *witness = segwit;
  uint8_t hash[32];
  mining::dsha_evp(data, len, hash);
  std::memcpy(wtxid, hash, 32);
  if (!segwit) {
    std::memcpy(txid, hash, 32);
    return true;
  }
  std::vector<uint8_t> stripped;
  stripped.reserve(8 + body_len);
  stripped.insert(stripped.end(), data, data + 4);
  stripped.insert(stripped.end(), body, body + body_len);
  stripped.insert(stripped.end(), data + len - 4, data + len);
  mining::dsha_evp(stripped.data(), stripped.size(), txid);
  return true;
}

bool read_template(const JsonValue* t, BlockTemplate* out, std::string* why) {
  if (!t || t->type != J_OBJ) return fail(why, "the result is not an object");
  BlockTemplate b;
  int64_t n = 0;
  if (!whole(member(t, "version"), 0, 4294967295.0, &n)) return fail(why, "no version (a whole number)");
  b.version = static_cast<uint32_t>(n);
  if (!read_hash(member(t, "previousblockhash"), b.prev))
    return fail(why, "previousblockhash is not 64 hex digits");
  const JsonValue* bits = member(t, "bits");
  if (!bits || bits->type != J_STR || bits->count != 8 || !mining::be32_from_hex(bits->str, &b.bits))
    return fail(why, "bits is not 8 hex digits");
  const JsonValue* target = member(t, "target");
  uint8_t target_be[32];
  if (!target || target->type != J_STR || !hex_bytes(target->str, static_cast<size_t>(target->count), target_be, 32))
    return fail(why, "target is not 64 hex digits");
  b.target = u256_of_be(target_be);
  if (greater(b.target, max_target())) return fail(why, "the target is above the highest any network allows");
  mining::u256 from_bits;
  mining::target_from_compact(from_bits, b.bits);
  if (!(from_bits == b.target)) return fail(why, "the target does not match bits");
  const mining::u256 zero{};
  if (b.target == zero) return fail(why, "the target is zero");
  if (!whole(member(t, "height"), 1, 2147483647.0, &b.height)) return fail(why, "no height (1 or more)");
  if (!whole(member(t, "coinbasevalue"), 0, 21e14, &b.coinbase_value))
    return fail(why, "no coinbasevalue (0 to 21 million coins in satoshis)");
  if (!whole(member(t, "curtime"), 1, 4294967295.0, &n)) return fail(why, "no curtime");
  b.curtime = static_cast<uint32_t>(n);
  const JsonValue* mintime = member(t, "mintime");
  b.mintime = b.curtime;
  if (mintime) {
    if (!whole(mintime, 0, 4294967295.0, &n)) return fail(why, "mintime is not a time");
    b.mintime = static_cast<uint32_t>(n);
    if (b.mintime > b.curtime) b.curtime = b.mintime;  // the header time may not be earlier
  }
  if (const JsonValue* rules = member(t, "rules"); rules && rules->type == J_ARR) {
    for (int32_t i = 0; i < rules->count; ++i) {
      const JsonValue* r = rules->items[i];
      if (r->type == J_STR && (std::strcmp(r->str, "segwit") == 0 || std::strcmp(r->str, "!segwit") == 0))
        b.segwit = true;
    }
  }
  if (const JsonValue* lp = member(t, "longpollid"); lp && lp->type == J_STR && lp->count > 0 && lp->count < 256)
    b.longpollid.assign(lp->str, static_cast<size_t>(lp->count));

  const JsonValue* txs = member(t, "transactions");
  if (!txs || txs->type != J_ARR) return fail(why, "no transactions array");
  if (static_cast<size_t>(txs->count) > kMaxTemplateTransactions)
    return fail(why, "more than " + std::to_string(kMaxTemplateTransactions) + " transactions");
  int64_t dropped_fees = 0;
  for (int32_t i = 0; i < txs->count; ++i) {
    const JsonValue* tx = txs->items[i];
    const std::string which = "transaction " + std::to_string(i + 1);
    if (!tx || tx->type != J_OBJ) return fail(why, which + " is not an object");
    const JsonValue* data = member(tx, "data");
    if (!data || data->type != J_STR) return fail(why, which + " has no data");
    const JsonValue* fee = member(tx, "fee");
    int64_t fee_value = -1;
    if (fee && !whole(fee, 0, 21e14, &fee_value)) return fail(why, which + ": fee is not a whole number");
    if (data->count >= kMaxReplyString) {
      // Too long for the reader to keep whole: this one and all after it
      // stay out (a later one may spend it), their fees off the reward.
      for (int32_t k = i; k < txs->count; ++k) {
        const JsonValue* f = member(txs->items[k], "fee");
        int64_t v = 0;
        if (!whole(f, 0, 21e14, &v))
          return fail(why, "transaction " + std::to_string(k + 1) + " has no fee, and the one before is too long");
        dropped_fees += v;
      }
      b.left_out = static_cast<size_t>(txs->count - i);
      break;
    }
    TemplateTx entry;
    entry.fee = fee_value;
    if (data->count % 2 != 0) return fail(why, which + ": data is odd hex");
    entry.data.resize(static_cast<size_t>(data->count) / 2);
    if (!hex_bytes(data->str, static_cast<size_t>(data->count), entry.data.data(), entry.data.size()))
      return fail(why, which + ": data is not hex");
    uint8_t txid[32], hash[32];
    if (!read_hash(member(tx, "txid"), txid)) return fail(why, which + ": txid is not 64 hex digits");
    const JsonValue* hash_value = member(tx, "hash");
    if (hash_value) {
      if (!read_hash(hash_value, hash)) return fail(why, which + ": hash is not 64 hex digits");
    } else {
      std::memcpy(hash, txid, 32);
    }
    if (!transaction_ids(entry.data.data(), entry.data.size(), entry.txid, entry.wtxid, &entry.witness))
      return fail(why, which + ": data is not a transaction");
    if (std::memcmp(entry.txid, txid, 32) != 0) return fail(why, which + ": data does not hash to its txid");
    if (std::memcmp(entry.wtxid, hash, 32) != 0) return fail(why, which + ": data does not hash to its hash");
    b.txs.push_back(std::move(entry));
  }
  // A node that lists no rules in its reply (some do not) still offers
  // transactions with witness data only once segwit is in force, and a block
  // carrying them is valid only with the commitment; so is one whose template
  // offers a default witness commitment.
  for (const TemplateTx& tx : b.txs)
    if (tx.witness) b.segwit = true;
  if (member(t, "default_witness_commitment")) b.segwit = true;
  if (dropped_fees > b.coinbase_value) return fail(why, "the fees left out are more than coinbasevalue");
  b.coinbase_value -= dropped_fees;
  *out = std::move(b);
  return true;
}

bool read_template_text(const char* text, size_t len, BlockTemplate* out, std::string* why) {
  if (len > kMaxReplyBody) return fail(why, "the reply is too long");
  const stratum::JsonTree tree = stratum::json_parse_tree(text, static_cast<uint32_t>(len), kMaxReplyString);
  if (!tree) return fail(why, "not JSON");
  const JsonValue* result = member(tree.get(), "result");
  return read_template(result ? result : tree.get(), out, why);
}

}  // namespace solo
