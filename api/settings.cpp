// The API settings on their own, so that the option and configuration
// readers link without the server.
#include "api/api.h"

namespace api {

std::string g_listen;
std::string g_token;
std::string g_miner_listen;

}  // namespace api
