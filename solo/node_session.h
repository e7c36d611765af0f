// Solo mining against a node: the stratum::NodeLink the session loop runs
// for a server written http://HOST:PORT or https://HOST:PORT.
//
// A session: getblockchaininfo (the chain must fit the payout address),
// getblocktemplate with the segwit rule, the template published as the job;
// a thread of its own holds a long poll on a second connection of its own
// and takes a fresh template at least every kRefreshS seconds; every found
// block goes to submitblock once, from the session thread, and a new
// template follows at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "stratum/node_link.h"

namespace solo {

// Seconds between fresh templates (new transactions, a later time) when no
// new block came.
inline constexpr int kRefreshS = 30;
// How long a node that is warming up, not connected to peers or in initial
// block download is waited for before the session gives up on it.
inline constexpr int kWaitForNodeS = 60;

// The opener the session loop calls (stratum::NodeOpener).
stratum::NodeOpen open_node(const stratum::Endpoint& ep, const std::atomic<int32_t>& stop);

// Installs open_node as stratum::g_node_opener.
void install_node_sessions();

// The payout address (the wallet part of the worker name) and the text for
// the coinbase (the worker name part, then --coinbase-text).
std::string payout_address(const char* worker);
std::string coinbase_text(const char* worker, const std::string& extra);

}  // namespace solo
