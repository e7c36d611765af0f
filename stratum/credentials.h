// Who the miner mines for: the Stratum user name and the pool password.
// Filled by the front end (command line or the wizard's configuration)
// before a session starts; read by the handshake and by share submission.
#pragma once

namespace stratum {

// "wallet.workername", at most 255 characters.
extern char g_worker[256];
// Sent with mining.authorize; "x" unless --password or the wizard sets one.
extern char g_password[128];

}  // namespace stratum
