/*
 * Drives the one dialog slot as a state machine, one step a frame. dialog_step brings in a waiting
 * state when the slot is idle, lets step turn the current state into the next and stores the
 * result; a state that returns itself stays for another frame. A pressed action goes from chosen
 * or loading through form and confirmation to running and then to a message, a toast or idle.
 * Requests run on workers, and their replies are picked up here by polling. New states enter
 * through the offer functions, which decide between the slot and its queue.
 */
#include "pages/dialog_flow.h"

#include <algorithm>
#include <utility>

#include "kit/clipboard.h"
#include "kit/toasts.h"
#include "log/log.h"
#include "pages/action_body.h"
#include "pages/action_form.h"
#include "pages/action_run.h"
#include "pages/api_key_result.h"
#include "pages/request_workers.h"
#include "present/result_dialog.h"
#include "present/value_text.h"

namespace vv::pages {

// The context can supply its own runner in place of the modal dialog; each dialog of this flow
// goes through here, so it covers them all.
kit::DialogOutcome run_dialog(kit::Ui& ui, const DialogContext& ctx, kit::Dialog& d) {
  return ctx.run ? ctx.run(ui, d) : kit::run_modal_dialog(ui, d);
}

namespace {

using namespace dialog;

kit::DialogOutcome run(kit::Ui& ui, const DialogContext& ctx, kit::Dialog& d) { return run_dialog(ui, ctx, d); }

void error_toast(kit::Ui& ui, const std::string& text) { kit::toast(ui, kit::ToastKind::Error, text); }


// JSON null stands for "no body" in the slot's states and becomes an empty optional here. An empty
// object is still sent as a body.
DialogState send_action(kit::Ui& ui, const DialogContext& ctx, ActionCall action, nlohmann::json body) {
  std::optional<nlohmann::json> sent;
  if (!body.is_null()) sent = std::move(body);
  return start_action_request(ui, ctx, std::move(action), std::move(sent));
}

// An action without a confirmation text is sent at once. Otherwise its body waits unsent in
// ActionConfirm, and the row travels along.
DialogState confirm_or_send(kit::Ui& ui, const DialogContext& ctx, ActionCall action, nlohmann::json body,
                            nlohmann::json row) {
  if (action.confirm_text.empty()) return send_action(ui, ctx, std::move(action), std::move(body));
  kit::Dialog d = kit::dialog_confirm(action.label, action.confirm_text, action.label, action.destructive);
  return ActionConfirm{std::move(action), std::move(body), std::move(row), std::move(d)};
}

// A newly created API key: the secret goes to the clipboard, kept out of its
// history, and is shown once; never to the log or a toast.
DialogState api_key_result(const DialogContext& ctx, const nlohmann::json& reply) {
  // The caller has already checked that "secret" is a string; get_ref throws on another type. The
  // outcome of the copy is passed on, because the dialog tells the user whether to copy by hand.
  const bool copied = kit::clipboard_write_secret(ctx.window, reply["secret"].get_ref<const std::string&>());
  return Message{show_api_key_result(reply, copied)};
}

// The order decides who gets the reply: an error ends it, then the context's hook may take over,
// then a new key, then the result text, and last the success toast. The log gets the label and an
// error's message, not the reply's content.
DialogState action_outcome(kit::Ui& ui, const DialogContext& ctx, const ActionCall& action,
                           api::ApiResult reply) {
  if (!reply) {
    log::event("act failed: " + action.label + " " + reply.error().message);
    error_toast(ui, reply.error().message);
    return Idle{};
  }
  log::event("act ok: " + action.label);
  const nlohmann::json& value = reply.value();
  if (ctx.action_reply)
    if (std::optional<DialogState> next = ctx.action_reply(ctx.client, action, value)) return std::move(*next);
  // Stands before show_result on purpose: the generic result text would otherwise print the
  // secret.
  if (value.is_object() && value.contains("secret") && value["secret"].is_string() && value.contains("key") &&
      value["key"].is_object())
    return api_key_result(ctx, value);
  if (action.show_result) return Message{present::action_result_text(action.label, value)};
  kit::toast(ui, kit::ToastKind::Success, action.success_text.empty() ? "Narejeno." : action.success_text);
  return Idle{};
}

// Success is silent unless the job has a done callback, which can change the page through the
// effects and may return one more dialog to show.
DialogState job_outcome(kit::Ui& ui, DialogEffects& fx, const JobDone& done, api::ApiResult reply) {
  if (!reply) {
    error_toast(ui, reply.error().message);
    return Idle{};
  }
  if (!done) return Idle{};
  if (std::optional<kit::Dialog> message = done(ui, fx, reply.value())) return Message{std::move(*message)};
  return Idle{};
}

// Each branch gets a reference into the state handed over and returns the next one. Returning the
// state itself keeps it in the slot, which is how open dialogs and pending replies wait without
// blocking.
DialogState step(kit::Ui& ui, const DialogContext& ctx, DialogEffects& fx, DialogState current) {
  return std::visit(
      [&](auto& d) -> DialogState {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, Idle>) {
          return Idle{};
        } else if constexpr (std::is_same_v<T, ActionChosen>) {
          return confirm_or_send(ui, ctx, std::move(d.action), std::move(d.body), std::move(d.row));
        } else if constexpr (std::is_same_v<T, ActionLoading>) {
          // An empty take means the worker has not answered yet; a reply that is there may still
          // hold an error, hence the two separate checks.
          std::optional<PickListsReply> lists = d.lists.take();
          if (!lists) {
            fx.keep_waiting = true;
            return std::move(d);
          }
          if (!*lists) {
            error_toast(ui, lists->error().message);
            return Idle{};
          }
          if (!d.action.descriptor) return Idle{};
          // A form opened from a page button starts blank even if a row is current, while the row
          // itself stays in the state for the body.
          const bool prefill = !d.action.form_without_row && !d.row.is_null();
          kit::Dialog form = open_action_form(*d.action.descriptor, prefill ? &d.row : nullptr,
                                              lists->value().customers, lists->value().entries);
          return ActionForm{std::move(d.action), std::move(d.row), std::move(form)};
        } else if constexpr (std::is_same_v<T, ActionForm>) {
          const kit::DialogOutcome outcome = run(ui, ctx, d.form);
          // Still open means not answered in this frame; the form goes back with what was typed so
          // far.
          if (outcome == kit::dialog_open) return std::move(d);
          if (outcome != kit::dialog_confirmed || !d.action.descriptor) return Idle{};
          const ActionDescriptor& desc = *d.action.descriptor;
          // A number that is no number keeps the form open with its error.
          if (std::optional<std::string> error = form_input_error(desc, d.form.fields)) {
            d.form.status = std::move(*error);
            return std::move(d);
          }
          const nlohmann::json* row = d.row.is_null() ? nullptr : &d.row;
          // Built before the state is moved on, from the answers together with the row.
          nlohmann::json body = build_action_body(desc, &d.form.fields, row).value_or(nullptr);
          // Such an edit always confirms with its list of changes, so the action's own
          // confirmation text is not used. With no difference from the row nothing is sent.
          if (d.action.list_changes) {
            const std::vector<std::string> changes = summarize_edit_changes(d.form.fields, row);
            if (changes.empty()) {
              kit::toast(ui, kit::ToastKind::Success, "Nič ni spremenjeno.");
              return Idle{};
            }
            std::string text = "Tako bo po shranjevanju (" + present::record_name(d.row).value_or("") + "):\n\n";
            for (std::size_t i = 0; i < changes.size(); ++i) text += (i ? "\n" : "") + changes[i];
            kit::Dialog confirm = kit::dialog_confirm("Ste prepričani?", std::move(text), "Da, shrani", false);
            return ActionConfirm{std::move(d.action), std::move(body), std::move(d.row), std::move(confirm)};
          }
          return confirm_or_send(ui, ctx, std::move(d.action), std::move(body), std::move(d.row));
        } else if constexpr (std::is_same_v<T, ActionConfirm>) {
          const kit::DialogOutcome outcome = run(ui, ctx, d.confirm);
          if (outcome == kit::dialog_open) return std::move(d);
          if (outcome != kit::dialog_confirmed) return Idle{};
          return send_action(ui, ctx, std::move(d.action), std::move(d.body));
        } else if constexpr (std::is_same_v<T, ActionRunning>) {
          std::optional<api::ApiResult> reply = d.reply.take();
          if (!reply) {
            fx.keep_waiting = true;
            return std::move(d);
          }
          // Set for a failed reply as well, before the outcome is looked at.
          fx.rebuild_page_state = true;
          // A failed request may have changed the device all the same.
          fx.device_changed = d.action.method != "GET" && d.action.path.starts_with("/api/devices");
          return action_outcome(ui, ctx, d.action, std::move(*reply));
        } else if constexpr (std::is_same_v<T, Message>) {
          return run(ui, ctx, d.dialog) == kit::dialog_open ? DialogState(std::move(d)) : DialogState(Idle{});
        } else if constexpr (std::is_same_v<T, Sending>) {
          // Used for a join answer: success is only logged, and a failure is a toast.
          std::optional<api::ApiResult> reply = d.reply.take();
          if (!reply) return std::move(d);
          if (*reply) log::event("saved");
          else error_toast(ui, reply->error().message);
          return Idle{};
        } else if constexpr (std::is_same_v<T, JobConfirm>) {
          const kit::DialogOutcome outcome = run(ui, ctx, d.dialog);
          if (outcome == kit::dialog_open) return std::move(d);
          if (outcome != kit::dialog_confirmed || !d.maker) return Idle{};
          // The maker reads the answers out of the confirmed dialog, so it runs only now. It may
          // also return no job, which ends the flow without a request.
          JobBox job = d.maker(d.dialog);
          // Drops whatever the maker holds before the job starts.
          d.maker = nullptr;
          if (!job) return Idle{};
          JobRunning running{std::move(d.kind), {}, std::move(d.done)};
          // The shared pointer keeps the lambda copyable. The job is let go on the worker before
          // the result is returned.
          const Status started = start_request(running.reply, ctx.window, [job = std::shared_ptr<Job>(std::move(job))]() mutable {
            api::ApiResult result = job->run();
            job.reset();
            return result;
          });
          if (!started) {
            error_toast(ui, started.error().message);
            return Idle{};
          }
          // A job that belongs to an action continues as that action's request, so its reply ends
          // in action_outcome. The kind and the done callback matter only for a job without one.
          if (d.action) return ActionRunning{std::move(*d.action), std::move(running.reply)};
          return running;
        } else if constexpr (std::is_same_v<T, Flow>) {
          // A flow chooses its own next state, itself included; the slot only stores it.
          return d.flow->step(ui, ctx, fx);
        } else if constexpr (std::is_same_v<T, JoinAnswer>) {
          const kit::DialogOutcome outcome = run(ui, ctx, d.dialog);
          if (outcome == kit::dialog_open) return std::move(d);
          // Closing the dialog in any way but confirming is an answer too: the request is sent
          // with allow false, so the asking side is not left without a reply.
          const bool allow = outcome == kit::dialog_confirmed;
          log::event(std::string("join answer ") + (allow ? "true" : "false"));
          Sending sending{};
          const Status started =
              start_request(sending.reply, ctx.window, [client = ctx.client, id = std::move(d.request_id), allow]() mutable {
                return answer_join_request_thread(std::move(client), std::move(id), allow);
              });
          if (!started) {
            error_toast(ui, started.error().message);
            return Idle{};
          }
          return sending;
        } else {
          // Stops the build when a new state type is added without a branch of its own.
          static_assert(std::is_same_v<T, JobRunning>);
          std::optional<api::ApiResult> reply = d.reply.take();
          if (!reply) return std::move(d);
          return job_outcome(ui, fx, d.done, std::move(*reply));
        }
      },
      current);
}

}  // namespace

// An idle slot with others still waiting does not let the new state jump ahead; it joins the end
// of the queue.
void offer_dialog_state(DialogQueue& slot, DialogState next) {
  if (is_idle(slot.current) && slot.waiting.empty()) slot.current = std::move(next);
  else slot.waiting.push_back(std::move(next));
}

// The limit counts waiting states of the same variant type, not the one on screen, and 0 means no
// limit. With a limit of 3 and three of the kind waiting, the oldest is dropped before the new one
// is added, so the latest questions survive.
void offer_outside_question(DialogQueue& slot, DialogState next, std::size_t limit) {
  const auto same_kind = [&](const DialogState& d) { return d.index() == next.index(); };
  if (limit > 0 && static_cast<std::size_t>(std::count_if(slot.waiting.begin(), slot.waiting.end(), same_kind)) >= limit)
    slot.waiting.erase(std::find_if(slot.waiting.begin(), slot.waiting.end(), same_kind));
  offer_dialog_state(slot, std::move(next));
}

// The body is left out; offer_pressed_action compares it separately.
bool same_action(const ActionCall& a, const ActionCall& b) {
  return a.label == b.label && a.method == b.method && a.path == b.path;
}

void offer_pressed_action(DialogQueue& slot, DialogState next) {
  // A double click would otherwise send a create or delete twice.
  const auto* running = std::get_if<ActionRunning>(&slot.current);
  const auto* chosen = std::get_if<ActionChosen>(&next);
  // Dropped only when the body matches too: the same action with other answers is a new request.
  if (running && chosen && same_action(running->action, chosen->action) && running->body == chosen->body) return;
  // A new press takes the place of a running or loading state and skips the queue. The earlier
  // request's reply is then no longer shown. Open dialogs are not replaced; there the press waits
  // its turn.
  if (std::holds_alternative<ActionRunning>(slot.current) || std::holds_alternative<ActionLoading>(slot.current))
    slot.current = std::move(next);
  else
    offer_dialog_state(slot, std::move(next));
}

// Moves at most one state, and only into an idle slot, so a flow on screen is never interrupted.
void take_waiting(DialogQueue& slot) {
  if (!is_idle(slot.current) || slot.waiting.empty()) return;
  slot.current = std::move(slot.waiting.front());
  slot.waiting.pop_front();
}

// For a caller that already has the body. Only the current state is checked, so an idle slot
// starts the action even while others wait.
void start_action(kit::Ui& ui, DialogQueue& slot, const DialogContext& ctx, ActionCall action, nlohmann::json body,
                  nlohmann::json row) {
  if (!is_idle(slot.current)) {
    // Chosen while another flow is on screen: it starts once the slot is idle.
    slot.waiting.push_back(ActionChosen{std::move(action), std::move(body), std::move(row)});
    return;
  }
  slot.current = confirm_or_send(ui, ctx, std::move(action), std::move(body), std::move(row));
}

DialogEffects dialog_step(kit::Ui& ui, DialogQueue& slot, const DialogContext& ctx) {
  DialogEffects fx;
  take_waiting(slot);
  // The slot holds Idle while step runs, and the result is then written over it. A state put into
  // the slot's current place in between would be lost.
  DialogState current = std::exchange(slot.current, DialogState(Idle{}));
  slot.current = step(ui, ctx, fx, std::move(current));
  // A flow that ended this frame lets the next waiting question show on the next frame.
  if (is_idle(slot.current) && !slot.waiting.empty()) ui.repaint = true;
  return fx;
}

// A reply without "recoveryCodes" gives the heading with nothing under it.
std::string recovery_codes_text(const nlohmann::json& reply) {
  const std::string codes = reply.is_object() && reply.contains("recoveryCodes")
                                ? present::string_elements(reply["recoveryCodes"])
                                : std::string();
  return "Rezervne kode (vsaka deluje enkrat, če izgubite telefon). Shranite jih na varno – ne bodo več prikazane:\n" +
         codes;
}

}  // namespace vv::pages
