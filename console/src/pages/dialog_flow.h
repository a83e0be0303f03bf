#pragma once
// The dialog step of the main frame and the road of a page action through the
// slot: form, list of changes or confirmation, request on a worker, outcome as
// a toast or a result dialog.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "base/result.h"
#include "base/worker.h"
#include "kit/toasts.h"
#include "kit/ui.h"
#include "pages/dialog_state.h"

namespace vv::pages {

// Shows a dialog for one frame: kit::run_modal_dialog, or a test's answer.
using DialogShow = std::function<kit::DialogOutcome(kit::Ui&, kit::Dialog&)>;

// A family's reading of a page action's reply, bound by the shell: the slot's
// next content, or none when the reply is not the family's.
using ActionReplyHook = std::function<std::optional<DialogState>(const api::Client&, const ActionCall&,
                                                                 const nlohmann::json& reply)>;

struct DialogContext {
  api::Client client;
  HWND window = nullptr;
  DialogShow run;              // empty: kit::run_modal_dialog
  gfx::Rect page_area{};       // where a flow's progress card goes (right of the sidebar, below the caption)
  ActionReplyHook action_reply;  // empty: every reply is shown the slot's own way
};

// Shows a dialog of a flow for one frame through the context.
kit::DialogOutcome run_dialog(kit::Ui& ui, const DialogContext& ctx, kit::Dialog& d);

// What the step leaves for the rest of the frame to do.
struct DialogEffects {
  bool reload_device_list = false;   // approve/reject: at once, on the next frame
  bool clear_device_selection = false;  // a bulk request ended
  bool rebuild_page_state = false;   // an action ended: the shown page loads its lists again
  bool device_changed = false;       // an action that may change a device ended: its record and the list load again
  bool reload_network_sites = false; // a network job ended
  std::optional<std::string> new_network_site;  // the id a quick scan's reply named
  std::string network_notice;        // the network page's notice after a network job
  bool install_update = false;       // the update job staged a version
  bool keep_waiting = false;         // a request is under way; its worker wakes the window
  // The other technician allowed the join: connect again, without a progress toast.
  std::optional<std::pair<std::string, std::string>> connect_again;  // device id, label
};

// A waiting flow's reply: its value once it has arrived and succeeded. Until it
// arrives the flow stays in the slot and the step keeps waiting; a failure is
// shown as a toast and the slot goes idle. Without a value, `next` is the
// slot's next content.
template <class Flow, class T>
std::optional<T> take_flow_reply(kit::Ui& ui, DialogEffects& fx, Flow& flow, Pending<Result<T>>& pending,
                                 DialogState& next) {
  std::optional<Result<T>> reply = pending.take();
  if (!reply) {
    fx.keep_waiting = true;
    next = std::move(flow);
    return std::nullopt;
  }
  if (!*reply) {
    kit::toast(ui, kit::ToastKind::Error, reply->error().message);
    next = dialog::Idle{};
    return std::nullopt;
  }
  return std::move(*reply).value();
}

// A chosen action with its body: a confirmation first when it has one,
// otherwise its request starts at once.
void start_action(kit::Ui& ui, DialogQueue& slot, const DialogContext& ctx, ActionCall action,
                  nlohmann::json body, nlohmann::json row);

// Once per frame, after the notification panel.
DialogEffects dialog_step(kit::Ui& ui, DialogQueue& slot, const DialogContext& ctx);

// The text of a finished two-step enrolment (recovery codes joined by line feeds).
std::string recovery_codes_text(const nlohmann::json& reply);

}  // namespace vv::pages
