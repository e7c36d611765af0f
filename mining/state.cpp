#include "mining/state.h"

namespace mining {

MiningState G;

}  // namespace mining
