#pragma once
// A session without its window: a message-only window that takes WM_CLOSE
// from the end of a sign-in, the session state, the connection thread with a
// small incoming handler (screen size, status, acknowledgements), and the end
// of the session on the server when it stops.
#include <optional>
#include <string>
#include <string_view>

#include "remote/connection_thread.h"
#include "remote/session_open.h"

namespace vv::remote {

// Runs until WM_CLOSE or until the customer ends the session.
void run_headless_session(SessionStart& start, SessionEndGuard& guard);

// The incoming handler of a session without a window: records the screen
// size and status, counts and acknowledges pictures without drawing them, and
// returns the close reason of a status with code 2.
class HeadlessHandler : public IncomingHandler {
 public:
  explicit HeadlessHandler(Session session) : s_(std::move(session)) {}
  std::optional<std::string> handle(std::string_view message) override;

 private:
  Session s_;
};

}  // namespace vv::remote
