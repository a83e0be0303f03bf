#pragma once
// The incoming dispatcher as the connection thread's handler.
#include <memory>

#include "remote/connection_thread.h"
#include "remote/incoming_messages.h"

namespace vv::remote {

// A HandlerFactory: the thread has initialised COM.
Result<std::unique_ptr<IncomingHandler>> make_incoming_handler(const Session& session, const p2p::PeerHandle& peer);

}  // namespace vv::remote
