// Whole numbers typed by the user or read from options and the configuration
// file. The reader lives below, where the pool's numbers are read too.
#pragma once

#include "stratum/numbers.h"

namespace frontend {

using stratum::decimal_int;

}  // namespace frontend
