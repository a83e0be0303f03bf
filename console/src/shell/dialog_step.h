#pragma once
// The main window's dialog step: the slot's dialog shown modally over the
// window; on confirmation its job runs on a worker thread and the reply comes
// back to a later frame with the job's tag, which decides what the frame does.
#include <optional>
#include <string>

#include "api/api.h"
#include "base/channel.h"
#include "kit/ui.h"
#include "shell/dialog_slot.h"

namespace vv::shell {

struct JobReply {
  std::string tag;
  api::ApiResult result;
};

struct DialogRunner {
  DialogSlot slot;
  // Set while a job runs; no other dialog is shown until its reply is taken.
  SharedChannel<JobReply> running;
};

// Once per frame: shows the slot's dialog and acts on its outcome (cancelled:
// the slot is emptied, its job factory and argument dropped). Returns a job's
// reply once it has arrived; the worker wakes the window with WM_APP.
std::optional<JobReply> dialog_step(kit::Ui& ui, DialogRunner& runner);

}  // namespace vv::shell
