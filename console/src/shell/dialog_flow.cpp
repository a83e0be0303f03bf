/*
 * Runs the chains of dialogs and background requests that occupy the shell's single dialog slot.
 * Each call of the frame step promotes a waiting state if the slot is idle, hands the current
 * state to a step function and stores the state it returns. Dialog states stay until they are
 * answered, request states until their reply can be taken, and idle ends the chain. Work for the
 * rest of the shell, such as reloading lists or connecting again, is reported through the returned
 * effects and not done here. New flows wait while the slot is taken, so a form being filled in is
 * not replaced.
 */
#include "shell/dialog_flow.h"

#include <utility>

#include "kit/clipboard.h"
#include "gfx/text.h"
#include "kit/toasts.h"
#include "kit/widgets.h"
#include "log/log.h"
#include "pages/action_body.h"
#include "pages/action_form.h"
#include "pages/action_paths.h"
#include "shell/action_run.h"
#include "fleet/add_computer.h"
#include "shell/bulk_flow.h"
#include "shell/offer_dialog.h"
#include "shell/periphery_flows.h"
#include "shell/quick_scan.h"
#include "pages/request_workers.h"
#include "present/result_dialog.h"
#include "present/value_text.h"

namespace vv::shell {
namespace {

using namespace dialog;

// A runner in the context takes the place of the modal dialog, so a caller can supply the outcome
// itself.
kit::DialogOutcome run(kit::Ui& ui, const DialogContext& ctx, kit::Dialog& d) {
  return ctx.run ? ctx.run(ui, d) : kit::run_modal_dialog(ui, d);
}

void error_toast(kit::Ui& ui, const std::string& text) { kit::toast(ui, kit::ToastKind::Error, text); }

DialogState failed(kit::Ui& ui, const Error& error) {
  error_toast(ui, error.message);
  return Idle{};
}

Status start_join(const DialogContext& ctx, Pending<fleet::JoinReply>& slot, const std::string& device_id) {
  if (ctx.start_join) return ctx.start_join(slot, device_id);
  return start_request(slot, ctx.window, [client = ctx.client, id = device_id]() mutable {
    return fleet::join_request_status(client, id, fleet::JoinClock{});
  });
}


DialogState send_action(kit::Ui& ui, const DialogContext& ctx, ActionCall action, nlohmann::json body) {
  // A null body becomes an absent one, so the request starter can tell "no body" from a JSON value
  // to send.
  std::optional<nlohmann::json> sent;
  if (!body.is_null()) sent = std::move(body);
  return start_action_request(ui, ctx, std::move(action), std::move(sent));
}

// An action without a confirmation text is sent at once. Otherwise the body is parked in the
// confirm state and goes out unchanged once the user agrees; the row is dropped at that point.
DialogState confirm_or_send(kit::Ui& ui, const DialogContext& ctx, ActionCall action, nlohmann::json body,
                            nlohmann::json row) {
  if (action.confirm_text.empty()) return send_action(ui, ctx, std::move(action), std::move(body));
  kit::Dialog d = kit::dialog_confirm(action.label, action.confirm_text, action.label, action.destructive);
  return ActionConfirm{std::move(action), std::move(body), std::move(row), std::move(d)};
}

// A newly created API key: the secret goes to the clipboard, kept out of its
// history, and is shown once; never to the log or a toast.
DialogState api_key_result(const DialogContext& ctx, const nlohmann::json& reply) {
  // The caller must have checked that the secret is a string. Whether the copy succeeded is passed
  // on to the builder of the text.
  const bool copied = kit::clipboard_write_secret(ctx.window, reply["secret"].get_ref<const std::string&>());
  return Message{fleet::show_api_key_result(reply, copied)};
}

// While a recording downloads: a card near the top left of the page area.
void draw_recording_card(kit::Ui& ui, const gfx::Rect& page) {
  const gfx::Rect card{page.x + 26, page.y + 12, 290, 36};
  kit::panel(ui, card, 14);
  gfx::draw_text(ui.renderer, "Prenašam posnetek seje …", card, gfx::TextStyle{13, 600, 0}, ui.palette.text,
                 gfx::align_center);
}

// Only the action's label and, on failure, the error message are logged here; the reply's value is
// not, since it can hold a secret.
DialogState action_outcome(kit::Ui& ui, const DialogContext& ctx, const ActionCall& action,
                           api::ApiResult reply) {
  if (!reply) {
    log::event("act failed: " + action.label + " " + reply.error().message);
    error_toast(ui, reply.error().message);
    return Idle{};
  }
  log::event("act ok: " + action.label);
  const nlohmann::json& value = reply.value();
  // This action is recognised by its label, so changing the caption also cuts it off from
  // offer_dialog.
  if (action.label == "Preveri posodobitev konzole") return offer_dialog(ctx.client, value);
  // Tested before the show_result case, so that a reply with a secret and a key object gets the
  // one-time dialog even when the action asks for its result to be shown.
  if (value.is_object() && value.contains("secret") && value["secret"].is_string() && value.contains("key") &&
      value["key"].is_object())
    return api_key_result(ctx, value);
  if (action.show_result) return Message{present::action_result_text(action.label, value)};
  kit::toast(ui, kit::ToastKind::Success, action.success_text.empty() ? "Narejeno." : action.success_text);
  return Idle{};
}

// Maps a finished job's kind to its effect. A failure shows a toast and sets no effect, whatever
// the kind; an unlisted kind falls to the last branch, which reloads the network sites without a
// message.
DialogState job_outcome(kit::Ui& ui, DialogEffects& fx, const std::string& kind, api::ApiResult reply) {
  if (!reply) {
    error_toast(ui, reply.error().message);
    return Idle{};
  }
  if (kind == "update") {
    fx.install_update = true;
  } else if (kind == "mfa") {
    return Message{kit::dialog_message("Dvostopenjska prijava je vklopljena", recovery_codes_text(reply.value()))};
  } else if (kind == "approve" || kind == "reject") {
    kit::toast(ui, kit::ToastKind::Success,
               kind == "approve" ? "Računalnik je odobren." : "Računalnik je odstranjen.");
    fx.reload_device_list = true;
  } else if (kind == pages::local_script_kind) {
    kit::toast(ui, kit::ToastKind::Success, "Skripta je dodana in odobrena.");
    fx.rebuild_page_state = true;
  } else if (kind == quick_scan_job_kind) {
    kit::toast(ui, kit::ToastKind::Success, std::string(quick_scan_done_text));
    fx.reload_network_sites = true;
  } else if (kind == "install") {
    // The created install code or link, shown once in a dialog (never a toast: toasts are logged).
    return Message{fleet::enrollment_result_text(reply.value())};
  } else {
    fx.reload_network_sites = true;
  }
  return Idle{};
}

// Takes the state by value and returns its successor. Handing the same state back means it stays
// in the slot; a new state is stepped on the next call.
DialogState step(kit::Ui& ui, const DialogContext& ctx, DialogEffects& fx, DialogState current) {
  return std::visit(
      [&](auto& d) -> DialogState {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, Idle>) {
          return Idle{};
        } else if constexpr (std::is_same_v<T, ActionChosen>) {
          return confirm_or_send(ui, ctx, std::move(d.action), std::move(d.body), std::move(d.row));
        } else if constexpr (std::is_same_v<T, ActionLoading>) {
          std::optional<PickListsReply> lists = d.lists.take();
          // An empty result means the worker has not answered yet; keep_waiting tells the caller
          // so, and the state goes back into the slot.
          if (!lists) {
            fx.keep_waiting = true;
            return std::move(d);
          }
          if (!*lists) {
            error_toast(ui, lists->error().message);
            return Idle{};
          }
          if (!d.action.descriptor) return Idle{};
          kit::Dialog form = pages::open_action_form(*d.action.descriptor, d.row.is_null() ? nullptr : &d.row,
                                              lists->value().customers, lists->value().entries);
          return ActionForm{std::move(d.action), std::move(d.row), std::move(form)};
        } else if constexpr (std::is_same_v<T, ActionForm>) {
          const kit::DialogOutcome outcome = run(ui, ctx, d.form);
          if (outcome == kit::dialog_open) return std::move(d);
          if (outcome != kit::dialog_confirmed || !d.action.descriptor) return Idle{};
          const pages::ActionDescriptor& desc = *d.action.descriptor;
          // A number that is no number keeps the form open with its error.
          if (std::optional<std::string> error = pages::form_input_error(desc, d.form.fields)) {
            d.form.status = std::move(*error);
            return std::move(d);
          }
          const nlohmann::json* row = d.row.is_null() ? nullptr : &d.row;
          nlohmann::json body = pages::build_action_body(desc, &d.form.fields, row).value_or(nullptr);
          // For such actions the list of changes replaces the action's own confirmation text. An
          // empty list ends the flow with a toast and nothing is sent.
          if (d.action.list_changes) {
            const std::vector<std::string> changes = pages::summarize_edit_changes(d.form.fields, row);
            if (changes.empty()) {
              kit::toast(ui, kit::ToastKind::Success, "Nič ni spremenjeno.");
              return Idle{};
            }
            std::string text = "Tako bo po shranjevanju (" + present::record_name(d.row).value_or("") + "):\n\n";
            // The separator comes before each line but the first: changes A and B give A, a line
            // break and B, with no trailing break.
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
          // Set before the outcome is looked at, so the page is rebuilt after a failure as well as
          // a success. A POST to a path under /api/devices also marks the device as changed, while
          // a GET there does not.
          fx.rebuild_page_state = true;
          // A failed request may have changed the device all the same.
          fx.device_changed = d.action.method != "GET" && d.action.path.starts_with("/api/devices");
          return action_outcome(ui, ctx, d.action, std::move(*reply));
        } else if constexpr (std::is_same_v<T, Message>) {
          return run(ui, ctx, d.dialog) == kit::dialog_open ? DialogState(std::move(d)) : DialogState(Idle{});
        } else if constexpr (std::is_same_v<T, Sending>) {
          std::optional<api::ApiResult> reply = d.reply.take();
          if (!reply) return std::move(d);
          if (*reply) {
            log::event("saved");
          } else {
            error_toast(ui, reply->error().message);
            fx.reload_notifications |= d.refetch_notifications_on_failure;
          }
          return Idle{};
        } else if constexpr (std::is_same_v<T, AddComputerLoading>) {
          std::optional<api::ApiResult> reply = d.customers.take();
          if (!reply) {
            fx.keep_waiting = true;
            return std::move(d);
          }
          // A failed fetch says why; a reply that is no list opens the form with "(brez)" only.
          if (!*reply) return failed(ui, reply->error());
          std::vector<nlohmann::json> customers;
          if (reply->value().is_array()) customers.assign(reply->value().begin(), reply->value().end());
          JobMaker maker = [client = ctx.client](const kit::Dialog& form) { return fleet::make_install_link_job(client, form.fields); };
          return JobConfirm{fleet::add_computer_dialog(customers), std::move(maker), fleet::install_job_kind};
        } else if constexpr (std::is_same_v<T, LoadingDevices>) {
          std::optional<api::ApiResult> reply = d.reply.take();
          fx.keep_waiting |= !reply;
          if (!reply) return std::move(d);
          if (!*reply) return failed(ui, reply->error());
          std::vector<nlohmann::json> computers;
          const nlohmann::json& value = reply->value();
          // A reply without an items array is not an error: the picker is opened with an empty
          // list.
          if (value.is_object() && value.contains("items") && value["items"].is_array())
            computers.assign(value["items"].begin(), value["items"].end());
          return draw_quick_scan_picker(ctx.client, computers);
        } else if constexpr (std::is_same_v<T, BulkDialog>) {
          return advance_bulk_flow(ui, ctx, std::move(d));
        } else if constexpr (std::is_same_v<T, BulkRunning>) {
          return finish_bulk_request(ui, fx, std::move(d));
        } else if constexpr (std::is_same_v<T, JobConfirm>) {
          const kit::DialogOutcome outcome = run(ui, ctx, d.dialog);
          if (outcome == kit::dialog_open) return std::move(d);
          if (outcome != kit::dialog_confirmed || !d.maker) return Idle{};
          // The job is built here, on the calling thread, and only its run() happens on the
          // worker; a maker that returns no job ends the flow without a message.
          pages::JobBox job = d.maker(d.dialog);
          d.maker = nullptr;
          if (!job) return Idle{};
          JobRunning running{std::move(d.kind), {}};
          // The shared pointer lets the lambda be copied while it owns the job. The reset gives up
          // this lambda's hold on the job before the result is returned.
          const Status started = start_request(running.reply, ctx.window, [job = std::shared_ptr<pages::Job>(std::move(job))]() mutable {
            api::ApiResult result = job->run();
            job.reset();
            return result;
          });
          if (!started) {
            error_toast(ui, started.error().message);
            return Idle{};
          }
          return running;
        } else if constexpr (std::is_same_v<T, LoadingMfaSetup>) {
          return step_loading_mfa(ui, ctx, std::move(d));
        } else if constexpr (std::is_same_v<T, LoadingSessions>) {
          return step_loading_sessions(ui, ctx, std::move(d));
        } else if constexpr (std::is_same_v<T, RecordingChoice>) {
          return step_recording_choice(ui, ctx, std::move(d));
        } else if constexpr (std::is_same_v<T, RecordingDownload>) {
          DialogState next = step_recording_download(ui, ctx, std::move(d));
          // The card is drawn only if the step left the download state in place, so it is gone in
          // the frame in which the download ends.
          if (std::holds_alternative<RecordingDownload>(next)) {
            fx.keep_waiting = true;
            draw_recording_card(ui, ctx.page_area);
          }
          return next;
        } else if constexpr (std::is_same_v<T, JoinQuestion>) {
          const kit::DialogOutcome outcome = run(ui, ctx, d.dialog);
          if (outcome == kit::dialog_open) return std::move(d);
          if (outcome != kit::dialog_confirmed) return Idle{};
          JoinWaiting waiting{std::move(d.device_id), std::move(d.label), {}};
          // The id has already moved into the waiting state, so it must be read from there and not
          // from the question.
          const Status started = start_join(ctx, waiting.reply, waiting.device_id);
          if (!started) {
            error_toast(ui, started.error().message);
            return Idle{};
          }
          return waiting;
        } else if constexpr (std::is_same_v<T, JoinWaiting>) {
          std::optional<fleet::JoinReply> reply = d.reply.take();
          if (!reply) {
            fx.keep_waiting = true;
            return std::move(d);
          }
          if (!*reply) {
            error_toast(ui, reply->error().message);
            return Idle{};
          }
          const std::string& status = reply->value();
          // Either answer means the connection may be tried again; it is not started here but
          // handed out as id and label. Any other status ends in a message, and one that is not
          // "denied" is reported as no answer in time.
          if (status == "allowed" || status == "free") {
            fx.connect_again.emplace(std::move(d.device_id), std::move(d.label));
            return Idle{};
          }
          return Message{kit::dialog_message("Dostop ni odobren", status == "denied"
                                                                      ? "Tehnik ni dovolil povezave."
                                                                      : "Tehnik ni odgovoril pravočasno.")};
        } else if constexpr (std::is_same_v<T, JoinAnswer>) {
          const kit::DialogOutcome outcome = run(ui, ctx, d.dialog);
          if (outcome == kit::dialog_open) return std::move(d);
          // Once the dialog is no longer open, any outcome other than a confirmation counts as a
          // refusal and is still sent, so cancelling also produces an answer, with allow false.
          const bool allow = outcome == kit::dialog_confirmed;
          log::event(std::string("join answer ") + (allow ? "true" : "false"));
          Sending sending{};
          const Status started =
              start_request(sending.reply, ctx.window, [client = ctx.client, id = std::move(d.request_id), allow]() mutable {
                return pages::answer_join_request_thread(std::move(client), std::move(id), allow);
              });
          if (!started) {
            error_toast(ui, started.error().message);
            return Idle{};
          }
          return sending;
        } else {
          // The last branch names the one remaining type, so adding a state without handling it
          // fails to compile instead of being treated as a job.
          static_assert(std::is_same_v<T, JobRunning>);
          std::optional<api::ApiResult> reply = d.reply.take();
          if (!reply) return std::move(d);
          return job_outcome(ui, fx, d.kind, std::move(*reply));
        }
      },
      current);
}

}  // namespace

void offer_dialog_state(DialogQueue& slot, DialogState next) {
  // The queue is checked as well as the current state: with the slot idle but A still waiting, a
  // new B goes behind A, which keeps the order of offers.
  if (is_idle(slot.current) && slot.waiting.empty()) slot.current = std::move(next);
  else slot.waiting.push_back(std::move(next));
}

// Promotes one state, the oldest, and only into an idle slot, so nothing on screen is displaced.
void take_waiting(DialogQueue& slot) {
  if (!is_idle(slot.current) || slot.waiting.empty()) return;
  slot.current = std::move(slot.waiting.front());
  slot.waiting.pop_front();
}

// A delayed action is queued as ActionChosen, which reaches the same confirm_or_send once it is
// stepped, so it asks for confirmation just like an immediate one.
void start_action(kit::Ui& ui, DialogQueue& slot, const DialogContext& ctx, ActionCall action, nlohmann::json body,
                  nlohmann::json row) {
  if (!is_idle(slot.current)) {
    // Chosen while another flow is on screen: it starts once the slot is idle.
    slot.waiting.push_back(ActionChosen{std::move(action), std::move(body), std::move(row)});
    return;
  }
  slot.current = confirm_or_send(ui, ctx, std::move(action), std::move(body), std::move(row));
}

// The fetch starts before the state is queued, so its reply may already be there when the slot
// becomes free. A failed start queues nothing.
void start_add_computer(kit::Ui& ui, DialogQueue& slot, const DialogContext& ctx) {
  AddComputerLoading loading;
  const Status started = start_request(loading.customers, ctx.window, [client = ctx.client]() mutable {
    return pages::fetch_customers_thread(std::move(client));
  });
  if (!started) {
    error_toast(ui, started.error().message);
    return;
  }
  offer_dialog_state(slot, std::move(loading));
}

void take_network_request(kit::Ui& ui, DialogQueue& slot, const DialogContext& ctx,
                          std::optional<NetPageRequest>& request) {
  // The request is left in place while the slot or the queue is occupied, so a later call can
  // still serve it.
  if (!request || !is_idle(slot.current) || !slot.waiting.empty()) return;
  // Cleared before the start is tried, so a failed start gives one toast and is not repeated on
  // the next call.
  request.reset();
  LoadingDevices loading;
  const Status started = start_request(loading.reply, ctx.window, [client = ctx.client]() mutable {
    return pages::fetch_all_devices_thread(std::move(client));
  });
  if (!started) {
    error_toast(ui, started.error().message);
    return;
  }
  slot.current = std::move(loading);
}

DialogEffects dialog_step(kit::Ui& ui, DialogQueue& slot, const DialogContext& ctx) {
  DialogEffects fx;
  take_waiting(slot);
  // The slot holds a proper Idle while the state is being stepped, not a moved-from variant.
  DialogState current = std::exchange(slot.current, DialogState(Idle{}));
  slot.current = step(ui, ctx, fx, std::move(current));
  // A flow that ended this frame lets the next waiting question show on the next frame.
  if (is_idle(slot.current) && !slot.waiting.empty()) ui.repaint = true;
  return fx;
}

std::string recovery_codes_text(const nlohmann::json& reply) {
  std::string codes;
  if (reply.is_object() && reply.contains("recoveryCodes") && reply["recoveryCodes"].is_array()) {
    // Entries that are not strings are skipped without leaving a gap: "a1", 7, "b2" gives two
    // lines. A reply without the array leaves the heading with nothing under it.
    for (const auto& code : reply["recoveryCodes"]) {
      if (!code.is_string()) continue;
      if (!codes.empty()) codes += "\n";
      codes += code.get<std::string>();
    }
  }
  return "Rezervne kode (vsaka deluje enkrat, če izgubite telefon). Shranite jih na varno – ne bodo več prikazane:\n" +
         codes;
}

}  // namespace vv::shell
