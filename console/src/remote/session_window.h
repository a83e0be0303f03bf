#pragma once
// The session window: one top-level window on the session thread with its own
// message loop and pacing. It shows the customer's picture with the bars over
// it, sends the technician's input, keeps the statistics, and at the end
// closes the session's resources, ends the session on the server and sends
// the quality report.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "remote/session_open.h"

namespace vv::remote {

// Returns when the window has ended and every closing step is done.
void run_session_window(SessionStart& start, SessionEndGuard& guard);

// The saved placement and style while the window covers a whole monitor.
struct FullScreenSave {
  WINDOWPLACEMENT placement{};
  LONG_PTR style = 0;
};
// Enters full screen on the window's monitor, or leaves it when saved.
void toggle_full_screen(HWND window, std::optional<FullScreenSave>& saved);

// The Windows accounts of the customer's computer, for the sign-in menu.
void device_users_thread(std::string device_id, api::Client client, Session session);
// The accounts a reply lists: every text of its "users" array, in order.
std::vector<std::string> accounts_from_reply(const nlohmann::json& reply);

}  // namespace vv::remote
