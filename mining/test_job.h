// The built-in test job of the probes.
#pragma once

#include "mining/job.h"

namespace mining {

// The test job of --engine-check (and, with job id "nt" and zero ntime
// bytes, of --nonce-test): a realistic coinbase around zero extranonces, no
// merkle branches, version 1, bits 207fffff.
Job make_test_job();

}  // namespace mining
