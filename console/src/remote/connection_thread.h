#pragma once
// The connection thread of a session: the only writer to the relay socket. It
// connects with the ticket, queues the first settings, pumps the queue without
// blocking, measures round trips, routes the direct path's messages and hands
// every other message to the incoming handler; a dropped relay is reconnected
// until the window closes or the session is ended.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api/api.h"
#include "base/result.h"
#include "p2p/peer_handle.h"
#include "remote/session_state.h"

namespace vv::remote {

// What the connection thread does with the agent's messages (the incoming
// dispatcher); it runs on the connection thread and may decode there.
class IncomingHandler {
 public:
  virtual ~IncomingHandler() = default;
  // An optional close reason: the customer ended the session.
  virtual std::optional<std::string> handle(std::string_view message) = 0;
  // The relay dropped: decoders and waiting-picture marks are released.
  virtual void disconnected() {}
  // True once this thread has fallen back to tiles for good.
  virtual bool fell_back_to_tiles() const { return false; }
};

// Made once when the thread starts, with the thread's peer handle; a failure
// ends the thread at once, with nothing connected.
using HandlerFactory =
    std::function<Result<std::unique_ptr<IncomingHandler>>(const Session& session, const p2p::PeerHandle& peer)>;

struct ConnectionInputs {
  api::Client client;       // the signed-in client: its server and its fail-over policy
  std::string viewer_path;  // from the session description
  std::string ticket;       // the relay's first message; never logged, wiped at the end
  Session session;  // its window slot names the window the thread wakes
  std::uint8_t quality = 0;
  std::uint8_t fps = 0;
  HandlerFactory make_handler;
};

void connection_thread(ConnectionInputs inputs);

}  // namespace vv::remote
