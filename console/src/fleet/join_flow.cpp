/*
 * Two dialog steps for joining a session in use, each taking its state by value and returning the
 * state that replaces it. A confirmed question starts the request on a worker and becomes the
 * waiting state; the waiting state turns the reply into a new connect or a message.
 */
#include "fleet/join_flow.h"

#include <utility>

#include "kit/toasts.h"

namespace vv::fleet {

pages::DialogState step_flow(kit::Ui& ui, const pages::DialogContext& ctx, pages::DialogEffects&, JoinQuestion d) {
  const kit::DialogOutcome outcome = pages::run_dialog(ui, ctx, d.dialog);
  if (outcome == kit::dialog_open) return d;
  if (outcome != kit::dialog_confirmed) return pages::dialog::Idle{};
  JoinWaiting waiting{std::move(d.device_id), std::move(d.label), {}};
  // The lambda holds its own client and id, because waiting is moved out while the worker may
  // still run.
  const Status started = start_request(waiting.reply, ctx.window, [client = ctx.client, id = waiting.device_id]() mutable {
    return request_join_session(client, id, JoinClock{});
  });
  if (!started) {
    kit::toast(ui, kit::ToastKind::Error, started.error().message);
    return pages::dialog::Idle{};
  }
  return waiting;
}

pages::DialogState step_flow(kit::Ui& ui, const pages::DialogContext&, pages::DialogEffects& fx, JoinWaiting d) {
  pages::DialogState next;
  const std::optional<std::string> status = pages::take_flow_reply(ui, fx, d, d.reply, next);
  if (!status) return next;
  if (*status == "allowed" || *status == "free") {
    fx.connect_again.emplace(std::move(d.device_id), std::move(d.label));
    return pages::dialog::Idle{};
  }
  // Any status but denied gets the second text, including a "pending" left when the time limit ran
  // out.
  return pages::dialog::Message{kit::dialog_message(
      "Dostop ni odobren", *status == "denied" ? "Tehnik ni dovolil povezave." : "Tehnik ni odgovoril pravočasno.")};
}

}  // namespace vv::fleet
