// The Stratum v1 subscribe/authorize handshake.
#pragma once

namespace stratum {

// Pool password sent with mining.authorize; "x" unless --password or the
// wizard sets one. Filled by the front end before a session starts.
extern char g_password[128];

}  // namespace stratum
