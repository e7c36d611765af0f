// Turns a mining.notify line into a Job. Touches only the caller's Job, so
// any thread may call it (the message reader does, for every notify).
#pragma once

#include <cstdint>

#include "mining/job.h"

namespace stratum {

// Parses len bytes of text (no terminator needed) and fills job from the
// notify's params: [job_id, prevhash, coinb1, coinb2, branches, version,
// nbits, ntime, clean_jobs]. job is zeroed first. Returns job.valid: 1 when
// the job can be mined, 0 when it must not be published (its other fields
// then mean nothing). Never prints.
int parse_notify_json(const char* text, uint32_t len, mining::Job& job);

// The same for a line already parsed (the message reader has the tree at
// hand); root may be null.
struct JsonValue;
int parse_notify_tree(const JsonValue* root, mining::Job& job);

}  // namespace stratum
