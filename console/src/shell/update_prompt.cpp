#include "shell/update_prompt.h"

#include <cstdlib>
#include <optional>

#include "base/worker.h"
#include "kit/toasts.h"
#include "log/log.h"
#include "remote/keyboard_hook.h"
#include "remote/session_registry.h"
#include "pages/dialog_flow.h"
#include "shell/update_job.h"
#include "update/update.h"

namespace vv::shell {
namespace {

struct ConsentJob final : pages::Job {
  api::ApiResult run() override { return nlohmann::json::object(); }
};

std::optional<std::string> peek_staged() {
  update::StagedVersion& slot = update::staged_version();
  std::lock_guard<std::mutex> lock(slot.lock);
  return slot.version;
}

}  // namespace

UpdatePrompt new_update_prompt(std::chrono::steady_clock::time_point opened) {
  return UpdatePrompt{opened + update_check_interval, {}, std::nullopt};
}

bool periodic_update_check(UpdatePrompt& p, const api::Client& client, std::chrono::steady_clock::time_point now) {
  if (now < p.check_at) return false;
  p.check_at = now + update_check_interval;
  // Never joined; it holds its own reference to the client. Without a thread the next period tries again.
  (void)start_detached("", [client] { update::check_thread(client); });
  return true;
}

pages::JobBox make_update_consent_job() { return std::make_unique<ConsentJob>(); }

void update_prompt_step(kit::Ui& ui, UpdatePrompt& p, pages::DialogQueue& dialog, std::chrono::steady_clock::time_point now) {
  UpdateFacts facts;
  facts.now = now;
  facts.slot_idle = pages::is_idle(dialog.current) && dialog.waiting.empty() && !p.install;
  if (!p.countdown.restart_at) {
    facts.staged = peek_staged();
    if (!facts.staged) return;
  }
  facts.sessions = remote::open_session_count();
  // Only asked when it decides something: the test writes into the program's folder.
  if (facts.staged && facts.sessions == 0) facts.writable = update::exe_dir_writable();
  const UpdateDecision d = decide_update(p.countdown, facts);
  if (d.take_staged) (void)update::take_staged_version();
  switch (d.step) {
    case UpdateStep::Prompt:
      pages::offer_dialog_state(dialog, pages::dialog::JobConfirm{kit::dialog_confirm("Nova različica konzole",
                                                                         update_prompt_text(d.version),
                                                                         "Posodobi zdaj", false),
                                                    [](const kit::Dialog&) { return make_update_consent_job(); },
                                                    update_job_kind, update_staged});
      break;
    case UpdateStep::Countdown:
      kit::toast(ui, kit::ToastKind::Success, update_countdown_text(d.version));
      break;
    case UpdateStep::NotWritable:
      kit::toast(ui, kit::ToastKind::Error, update_not_writable_text(d.version));
      break;
    case UpdateStep::Install:
      p.install = UpdatePrompt::Install{true};
      break;
    case UpdateStep::None:
    case UpdateStep::Dropped:
      break;
  }
  if (p.countdown.restart_at) ui.repaint = true;  // the notice ends on time without input
}

void request_update_install(UpdatePrompt& p) { p.install = UpdatePrompt::Install{false}; }

void install_pending_update(kit::Ui& ui, UpdatePrompt& p, const settings::Settings* settings, bool slot_idle) {
  if (!p.install || !slot_idle) return;
  if (!p.sessions_closed && !p.closing.busy() && remote::open_session_count() > 0) {
    // Only when no thread starts does this frame wait for them itself.
    if (!start_request(p.closing, ui.renderer.window, [] {
          remote::close_sessions();
          return true;
        })) {
      remote::close_sessions();
      p.sessions_closed = true;
    }
  }
  if (p.closing.take()) p.sessions_closed = true;
  if (p.closing.busy()) return;
  // The process ends without the window's normal end: keep what it would have written.
  if (settings) settings::save_ignoring_error(*settings);
  // Never waits for the folder lock: a background check may hold it for a long download.
  const std::optional<bool> installed = update::try_install_staged();
  if (!installed) return;
  const bool silent = p.install->silent;
  p.install.reset();
  p.sessions_closed = false;
  if (*installed) {  // the new program has started
    remote::stop_keyboard_hook();  // it reads the session registry, which goes with the statics
    log::test_exit(0);
    std::exit(0);
  }
  if (!silent) kit::toast(ui, kit::ToastKind::Error, update_install_failed_text(update::exe_dir_writable()));
}

}  // namespace vv::shell
