#pragma once
// The main window's part of the console update: the background check again
// every 900 s, the decision on a staged version (update_decision.h) carried
// out in the frame, and the installation, which saves the settings and closes
// the sessions first and runs only while the dialog slot is idle.
#include <chrono>
#include <optional>

#include "api/api.h"
#include "base/worker.h"
#include "kit/ui.h"
#include "settings/settings.h"
#include "pages/dialog_state.h"
#include "shell/update_decision.h"

namespace vv::shell {

inline constexpr std::chrono::seconds update_check_interval{900};
inline constexpr const char* update_job_kind = "update";

struct UpdatePrompt {
  std::chrono::steady_clock::time_point check_at;  // the next periodic check
  UpdateCountdown countdown;
  // An installation to make once the slot is idle; `silent` after the notice
  // (a failure there is only logged by the update code).
  struct Install {
    bool silent = false;
  };
  std::optional<Install> install;
  // The sessions closing before an installation; closed once they have all
  // ended (or the wait for them gave up).
  Pending<bool> closing;
  bool sessions_closed = false;
};

// The first periodic check comes 900 s after the window opened (sign-in started one).
UpdatePrompt new_update_prompt(std::chrono::steady_clock::time_point opened);

// Starts the background check on a thread of its own when it is due; true then.
// Only one check runs at a time: a start while one runs ends at once.
bool periodic_update_check(UpdatePrompt& p, const api::Client& client, std::chrono::steady_clock::time_point now);

// Once per frame after the dialog step: the staged version's prompt, notice or
// announcement, and the end of the notice.
void update_prompt_step(kit::Ui& ui, UpdatePrompt& p, pages::DialogQueue& dialog, std::chrono::steady_clock::time_point now);

// The technician agreed ("Posodobi zdaj", or the manual check's job staged a version).
void request_update_install(UpdatePrompt& p);

// While an installation is pending and the slot is idle: settings saved,
// sessions closed (on a thread of their own: a session may take 15 s to end,
// and later frames wait for it), then installed unless other update work holds
// the update folder (then a later frame tries again). Success ends the process.
void install_pending_update(kit::Ui& ui, UpdatePrompt& p, const settings::Settings* settings, bool slot_idle);

// The prompt's job: nothing to send, it succeeds at once.
pages::JobBox make_update_consent_job();

}  // namespace vv::shell
