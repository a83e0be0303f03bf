#pragma once
// Joining a session another technician holds, in the dialog slot: the question
// "{} je zaseden", then the join request filed and polled on a worker; an
// allowed join connects again.
#include <string>

#include "fleet/join_request.h"
#include "kit/dialog.h"
#include "kit/ui.h"
#include "pages/dialog_flow.h"
#include "pages/dialog_state.h"

namespace vv::fleet {

// "{} je zaseden": ask the technician who holds the device for permission?
struct JoinQuestion {
  std::string device_id;
  std::string label;
  kit::Dialog dialog;
};
// The join request is filed and polled; nothing is drawn meanwhile.
struct JoinWaiting {
  std::string device_id;
  std::string label;
  Pending<JoinReply> reply;
};

pages::DialogState step_flow(kit::Ui& ui, const pages::DialogContext& ctx, pages::DialogEffects& fx, JoinQuestion d);
pages::DialogState step_flow(kit::Ui& ui, const pages::DialogContext& ctx, pages::DialogEffects& fx, JoinWaiting d);

}  // namespace vv::fleet
