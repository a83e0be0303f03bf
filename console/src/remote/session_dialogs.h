#pragma once
// The session tools that need a dialog or a local program: the connection
// diagnostics, the collaborators with the hand-off of control, a port forward
// into the customer's network and remote desktop through one.
#include <string>

#include "api/api.h"
#include "remote/session_bars.h"

namespace vv::remote {

inline constexpr std::uint8_t diagnostics_purpose = 251;
inline constexpr std::uint8_t port_forward_purpose = 253;
inline constexpr std::uint8_t handoff_purpose = 254;

void open_diagnostics(BarsState& b, const BarsInput& in);
void open_port_forward_dialog(BarsState& b);
// Forwards a free local port to the customer computer's own remote desktop
// and starts the remote desktop client on it.
void start_remote_desktop(const BarsInput& in);
void start_collaborators(const BarsInput& in);
// The collaborators' reply when it has come: the hand-off dialog or the error.
void poll_collaborators(BarsState& b, const BarsInput& in);
// A confirmed dialog of these tools.
void confirm_session_dialog(BarsState& b, kit::Ui& ui, const BarsInput& in, const PendingDialog& done);

// Hands control to another technician; its result is not shown.
void handoff_thread(std::string session_id, std::string user_id, api::Client client);

}  // namespace vv::remote
