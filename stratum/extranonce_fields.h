// The extranonce fields as pools send them, in the subscribe reply and in
// mining.set_extranonce. Any thread; touches only what it is given.
#pragma once

#include <cstdint>

#include "mining/extranonce.h"
#include "stratum/json_reader.h"

namespace stratum {

// Extranonce1: a string of an even number of hex digits, 0 to 32 (0 to 16
// bytes), decoded in text order into out->en1 / en1_len. False (out
// unchanged) for anything else.
bool read_extranonce1(const JsonValue* v, mining::Extranonce* out);

// The extranonce2 size, read as pools' integers are (a number truncated
// toward zero, a boolean 0 or 1, anything else 0) into *size. True when it is
// one the miner can mine with: 1 to 16 bytes.
bool read_extranonce2_size(const JsonValue* v, int32_t* size);

}  // namespace stratum
