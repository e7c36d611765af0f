#include "mining/submission.h"

namespace mining {

char g_worker[256] = "";

}  // namespace mining
