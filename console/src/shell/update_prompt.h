#pragma once
// The main window's part of the console update: the background check again
// every 900 s while the window is open, and the installation once the
// technician confirmed the update and its job staged the version.
#include <chrono>

#include "api/api.h"
#include "kit/ui.h"

namespace vv::shell {

inline constexpr std::chrono::seconds update_check_interval{900};

struct UpdatePrompt {
  std::chrono::steady_clock::time_point check_at;  // the next periodic check
  bool install_pending = false;                    // confirmed and staged, not yet installed
};

// The first periodic check comes 900 s after the window opened (sign-in started one).
UpdatePrompt new_update_prompt(std::chrono::steady_clock::time_point opened);

// Starts the background check on a thread of its own when it is due; true then.
// Only one check runs at a time: a start while one runs ends at once.
bool periodic_update_check(UpdatePrompt& p, const api::Client& client, std::chrono::steady_clock::time_point now);

// While an installation is pending: installs unless other update work holds the
// update folder (then it waits for a later frame). Success ends the process;
// a failure is shown as an error toast.
void install_pending_update(kit::Ui& ui, UpdatePrompt& p);

}  // namespace vv::shell
