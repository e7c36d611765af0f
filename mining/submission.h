// What a found share is submitted as.
#pragma once

namespace mining {

// The Stratum user name, "wallet.workername", at most 255 characters. Filled
// by the front end before a session starts; read by the handshake and by
// share submission.
extern char g_worker[256];

}  // namespace mining
