// The server settings section's fetch, form and save.
#include "admin/settings_flow.h"

#include <utility>

#include "admin/server_settings.h"
#include "kit/toasts.h"
#include "log/log.h"
#include "pages/request_workers.h"

namespace vv::admin {
namespace {

using pages::DialogState;
using pages::dialog::Idle;

constexpr const char* saved_text = "Nastavitve strežnika so shranjene.";

}  // namespace

// The request is started before anything is offered to the slot, so a failed start leaves only a
// toast and never a loading state that waits for no reply.
void start_settings_section(kit::Ui& ui, pages::DialogQueue& slot, const api::Client& client, HWND window,
                            SettingsSectionRequest section) {
  const auto same_key = [&](const auto& flow) { return flow.section.key == section.key; };
  if (pages::slot_holds<SectionLoading>(slot, same_key) || pages::slot_holds<SectionForm>(slot, same_key)) return;
  SectionLoading loading{std::move(section), {}};
  // The worker gets its own copy of the key, since loading is moved into the slot below.
  const Status started = start_request(loading.reply, window, [client, key = loading.section.key]() mutable {
    return pages::fetch_server_setting_thread(std::move(client), std::move(key));
  });
  if (!started) {
    kit::toast(ui, kit::ToastKind::Error, started.error().message);
    return;
  }
  pages::offer_dialog_state(slot, std::move(loading));
}

// Stepped repeatedly until the reply is there; until then it returns itself and asks to be kept
// waiting. A refused fetch ends the flow, as there is no form to go back to.
DialogState step_flow(kit::Ui& ui, const pages::DialogContext&, pages::DialogEffects& fx, SectionLoading d) {
  std::optional<api::ApiResult> reply = d.reply.take();
  if (!reply) {
    fx.keep_waiting = true;
    return d;
  }
  if (!*reply) {
    kit::toast(ui, kit::ToastKind::Error, reply->error().message);
    return Idle{};
  }
  SectionForm edit{std::move(d.section), std::move(*reply).value(), {}, {}};
  edit.form = server_settings_to_form(edit.section.title, edit.stored);
  // A snapshot taken before any typing. server_settings_body compares the answers with it to find
  // what was changed.
  edit.shown = edit.form.fields;
  return edit;
}

DialogState step_flow(kit::Ui& ui, const pages::DialogContext& ctx, pages::DialogEffects&, SectionForm d) {
  const kit::DialogOutcome outcome = pages::run_dialog(ui, ctx, d.form);
  if (outcome == kit::dialog_cancelled) return Idle{};
  // Neither cancelled nor confirmed: the dialog is still open, and d carries what has been typed
  // so far into the next step.
  if (outcome != kit::dialog_confirmed) return d;
  SectionBody body = server_settings_body(d.stored, d.shown, d.form.fields);
  if (!body.body) {
    // The form stays open with the reason in its status line, and the answers are untouched.
    d.form.status = std::move(body.error);
    return d;
  }
  const Result<std::string> path = pages::id_path("/api/settings/{key}", d.section.key);
  if (!path) {
    kit::toast(ui, kit::ToastKind::Error, path.error().message);
    return d;
  }
  d.form.status.clear();
  // d is moved from here on, so the body and path are worked out before and the form is reached
  // through saving.edit. The old status is cleared first, so an earlier error does not stay while
  // the save runs.
  SectionSaving saving{std::move(d), {}};
  const Status started = start_request(saving.reply, ctx.window,
                                       [client = ctx.client, p = *path, b = std::move(*body.body)]() mutable {
                                         return pages::put_json_thread(std::move(client), std::move(p), std::move(b));
                                       });
  if (!started) {
    // No request is under way, so the flow returns to the form instead of waiting.
    saving.edit.form.status = started.error().message;
    return std::move(saving.edit);
  }
  return saving;
}

DialogState step_flow(kit::Ui& ui, const pages::DialogContext& ctx, pages::DialogEffects& fx, SectionSaving d) {
  std::optional<api::ApiResult> reply = d.reply.take();
  if (!reply) {
    // The form stays on screen; what is pressed while the save runs waits for its reply.
    kit::Dialog shown = d.edit.form;
    (void)pages::run_dialog(ui, ctx, shown);
    fx.keep_waiting = true;
    return d;
  }
  if (!*reply) {
    kit::toast(ui, kit::ToastKind::Error, reply->error().message);
    // The form also keeps the error, which stays there after the toast has gone. stored and shown
    // are unchanged, so the next confirm again sends every changed answer.
    d.edit.form.status = reply->error().message;
    return std::move(d.edit);
  }
  log::event("saved");
  kit::toast(ui, kit::ToastKind::Success, saved_text);
  return Idle{};
}

}  // namespace vv::admin
