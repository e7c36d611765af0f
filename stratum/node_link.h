// The session loop's door to solo mining: a server written http://HOST:PORT
// or https://HOST:PORT (Endpoint::rpc) is a node's JSON-RPC endpoint, and the
// session runs against it through a NodeLink instead of a Stratum handshake.
// The node client lives in its own library, which depends on this one; the
// front end installs its opener before the session loop starts.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "mining/found_share.h"
#include "stratum/network.h"
#include "stratum/transport.h"

namespace stratum {

// One open session with a node. Session thread only, apart from what start()
// runs on its own thread.
class NodeLink {
 public:
  virtual ~NodeLink() = default;
  // Publishes the first template as the job and starts watching the node
  // for a new block (long poll) and new transactions; when the node is
  // lost, *alive (the session's, which outlives the link's watching) is
  // cleared, as the message reader does for a pool.
  virtual void start(std::atomic<int32_t>* alive) = 0;
  // Sends a found block; kOk when the node gave its verdict (or the block
  // was dropped as stale), anything else when the node was lost.
  virtual NetEnd submit(const mining::FoundShare& share) = 0;
  // Stops watching and closes every connection to the node.
  virtual void stop() = 0;
  // At least one block got the node's verdict in this session.
  virtual bool answered() const = 0;
};

// What opening a node session gave.
struct NodeOpen {
  std::unique_ptr<NodeLink> link;  // set when the node answered with a usable template
  bool connected = false;          // the connection opened (else `why` says why not)
  std::string why;
};

// Connects to the node `ep`, checks its chain against the payout
// address and takes a first template; nothing is published yet. Waits look
// at `stop`.
using NodeOpener = NodeOpen (*)(const Endpoint& ep, const std::atomic<int32_t>& stop);

// Installed by the front end before the session loop starts; null when
// nothing can mine against a node.
extern NodeOpener g_node_opener;

}  // namespace stratum
