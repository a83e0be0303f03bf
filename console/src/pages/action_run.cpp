// A pressed action into the dialog slot, and the starts of its requests.
//
// Sections: names and paths; workers; special paths; the press.
#include "pages/action_run.h"

#include <windows.h>


#include "base/files.h"
#include "base/utf.h"
#include "kit/toasts.h"
#include "pages/action_body.h"
#include "pages/action_path.h"
#include "pages/action_paths.h"
#include "pages/page_layout.h"
#include "pages/request_workers.h"
#include "present/value_text.h"

namespace vv::pages {
namespace {

using json = nlohmann::json;

void error_toast(kit::Ui& ui, const std::string& text) { kit::toast(ui, kit::ToastKind::Error, text); }

// The action's request runs from the dialog slot; a start that fails is a toast.
template <class F>
DialogState running(kit::Ui& ui, HWND window, ActionCall action, F work) {
  // The action moves into the state before the worker starts, so a caller must copy out whatever
  // its work needs (path, method) before handing the action over. On a failed start that state is
  // dropped and the slot goes idle.
  dialog::ActionRunning r{std::move(action), {}};
  if (const Status started = start_request(r.reply, window, std::move(work)); !started) {
    error_toast(ui, started.error().message);
    return dialog::Idle{};
  }
  return r;
}

// The special paths (files of this computer, web pages and sheets) go their
// own way (pages/action_paths.h); none when the path is an ordinary request.
std::optional<DialogState> special_path(kit::Ui& ui, const DialogContext& ctx, const ActionCall& action) {
  // A call with side effects: by the time it returns, a transfer may already be running, so it
  // must be made once per press and its result kept.
  ActionPathStart start = start_special_action_path(action.path, ctx.client, ctx.window);
  if (std::holds_alternative<action_path::NotSpecial>(start)) return std::nullopt;
  if (auto* r = std::get_if<action_path::Running>(&start))
      return dialog::ActionRunning{std::move(action), std::move(r->reply)};
  if (auto* m = std::get_if<action_path::Message>(&start)) return dialog::Message{std::move(m->dialog)};
  // The one confirmation of a path: the chosen script file (local_script_kind). Once
  // confirmed, its reply is the action's outcome like any other's.
  if (auto* c = std::get_if<action_path::Confirm>(&start))
    return dialog::JobConfirm{std::move(c->dialog), std::move(c->maker), std::move(c->kind), nullptr, action};
  (void)ui;
  // What is left is Done. It becomes Idle, which run_requested_action recognises and does not
  // offer to the slot.
  return dialog::Idle{};
}

// Runs on the worker. The local path is passed on as a copy because it is needed again afterwards:
// a successful download answers with {"saved": path} in place of the server's reply, and a failed
// one passes its error through.
api::ApiResult download_export(api::Client client, std::string path, std::wstring local) {
  api::ApiResult got = download_to_file_thread(std::move(client), std::move(path), local);
  if (!got) return got;
  return json{{"saved", narrow(local)}};
}

}  // namespace

// For "/api/export/devices?x=1" on 5 March 2024 this gives "devices-20240305.csv": the prefix and
// the query go, and month and day are padded to two digits.
std::string export_file_name(std::string_view path, int year, int month, int day) {
  while (path.starts_with("/api/export/")) path.remove_prefix(12);
  // Without a "?" find gives npos and substr keeps the whole text.
  path = path.substr(0, path.find('?'));
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, day);
  return std::string(path) + "-" + date + ".csv";
}

// Texts are copied, but the descriptor is kept as a pointer: it must outlive the call, which can
// wait in the queue and is read again when the form opens and is sent.
ActionCall action_call(const ActionDescriptor& a, std::string filled_path) {
  ActionCall c;
  c.label = std::string(a.label);
  c.method = std::string(a.method);
  c.path = std::move(filled_path);
  c.confirm_text = std::string(a.confirm);
  c.success_text = std::string(a.success);
  c.destructive = a.flags.destructive;
  c.show_result = a.flags.show_result;
  c.list_changes = lists_changes(a);
  c.descriptor = &a;
  return c;
}

// The requests run one after another and the first failure ends the load with its error, so a form
// never opens with half of its lists. A reply of an unexpected shape is no failure; that list just
// stays empty.
PickListsReply load_form_pick_lists(const api::Client& client, bool need_customers, bool need_devices,
                                    bool need_groups) {
  FormPickLists lists;
  if (need_customers) {
    api::ApiResult r = api::request(client, "GET", "/api/customers");
    if (!r) return std::move(r).error();
    if (r->is_array()) lists.customers.assign(r->begin(), r->end());
  }
  // Devices come wrapped in an object under "items", unlike customers and groups, which are plain
  // arrays.
  if (need_devices) {
    api::ApiResult r = api::request(client, "GET", "/api/devices?page=1&pageSize=1000");
    if (!r) return std::move(r).error();
    if (r->is_object() && r->contains("items") && (*r)["items"].is_array())
      lists.entries.assign((*r)["items"].begin(), (*r)["items"].end());
  }
  if (need_groups) {
    api::ApiResult r = api::request(client, "GET", "/api/groups");
    if (!r) return std::move(r).error();
    if (r->is_array())
      for (json g : r.value()) {
        // A group that is no object still counts as a group (with empty texts), never as a device.
        if (!g.is_object()) g = json::object();
        // Groups share the entries list with the devices, and this mark is what tells them apart
        // there.
        g["_group"] = true;
        lists.entries.push_back(std::move(g));
      }
  }
  return lists;
}

// The path's prefix picks the worker: a CSV export, a package upload, or the plain request. Each
// way ends in ActionRunning, a message or Idle, and the caller puts that state into the slot.
DialogState start_action_request(kit::Ui& ui, const DialogContext& ctx, ActionCall action, std::optional<json> body) {
  if (action.path.starts_with("/api/export/")) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    std::wstring local = download_target(export_file_name(action.path, now.wYear, now.wMonth, now.wDay));
    // Copied first, because the action is moved away in the same call that builds the lambda. The
    // target name is also settled here, before the worker starts.
    std::string path = action.path;
    return running(ui, ctx.window, std::move(action), [c = ctx.client, path, local]() mutable {
      return download_export(std::move(c), std::move(path), local);
    });
  }
  if (action.path.starts_with("updpkg:")) {
    // The seven characters of "updpkg:" are cut off, leaving the endpoint. A missing body is sent
    // on as an empty object, since the upload takes JSON and not an optional.
    ActionPathStart start = start_package_upload(std::string_view(action.path).substr(7),
                                                 body.value_or(nlohmann::json::object()), ctx.client, ctx.window);
    if (auto* r = std::get_if<action_path::Running>(&start))
      return dialog::ActionRunning{std::move(action), std::move(r->reply)};
    if (auto* m = std::get_if<action_path::Message>(&start)) return dialog::Message{std::move(m->dialog)};
    return dialog::Idle{};
  }
  std::string method = action.method, path = action.path;
  DialogState next = running(ui, ctx.window, std::move(action), [c = ctx.client, method, path, body]() mutable {
    return request_thread(std::move(c), std::move(method), std::move(path), std::move(body));
  });
  // The worker has its own copy of the body; this one stays with the running state so that
  // offer_pressed_action can tell a repeated press from the same action with other answers.
  if (auto* r = std::get_if<dialog::ActionRunning>(&next); r && body) r->body = std::move(*body);
  return next;
}

// The order of the steps matters: permission, then the path, then special paths, device pages,
// forms and confirmations. Special paths are tried before the form, so such an action never
// reaches the form branch. A value comes back only for a device page; everything else ends up in
// the slot or as a toast.
std::optional<OpenDevice> run_requested_action(kit::Ui& ui, DialogQueue& slot, const DialogContext& ctx,
                                               const pages::RequestedAction& pressed, const ActionPageContext& page) {
  if (!pressed.action) return std::nullopt;
  const ActionDescriptor& a = *pressed.action;
  // The server decides; the console does not send what the user may not do.
  if (!action_permitted(a, api::current_user(ctx.client))) {
    error_toast(ui, action_forbidden_text);
    return std::nullopt;
  }
  // A copy, because the states below keep the row after the page's own data may have been
  // replaced. Without a row it is null, and row_ptr says the same to the body builder.
  const json row = pressed.row ? *pressed.row : json();
  const json* row_ptr = pressed.row ? &*pressed.row : nullptr;
  Result<std::string> filled = fill_action_path(a, page.device_id, row);
  if (!filled) {
    error_toast(ui, filled.error().message);
    return std::nullopt;
  }
  ActionCall call = action_call(a, std::move(filled).value());
  call.form_without_row = pressed.page_action;
  if (auto special = special_path(ui, ctx, call)) {
    // Idle must not be offered: offer_pressed_action would put it in place of a running request,
    // whose outcome would then not be shown.
    if (!is_idle(*special)) offer_pressed_action(slot, std::move(*special));
    return std::nullopt;
  }
  if (a.flags.opens_device) {
    std::string name;
    // The first key that holds a string wins, so "deviceName" goes before "displayName". With
    // neither, the page opens with an empty name.
    for (const char* key : {"deviceName", "displayName"}) {
      if (row.is_object() && row.contains(key) && row[key].is_string()) {
        name = row[key].get<std::string>();
        break;
      }
    }
    // For these actions the filled path is itself the device's id; no request is made with it.
    return OpenDevice{call.path, std::move(name)};
  }
  if (has_visible_field(a)) {
    // Pressed again while its form's lists load: the lists are not fetched twice.
    if (slot_holds<dialog::ActionLoading>(
            slot, [&](const dialog::ActionLoading& l) { return same_action(l.action, call) && l.row == row; }))
      return std::nullopt;
    // The form itself is opened later by dialog_step, once the lists have arrived. Until then the
    // state carries the action and the row.
    const PickListNeeds needs = pick_list_needs(a);
    dialog::ActionLoading loading{std::move(call), row, {}};
    const Status started = start_request(loading.lists, ctx.window, [c = ctx.client, needs]() mutable {
      PickListsReply lists = load_form_pick_lists(c, needs.customers, needs.devices, needs.groups);
      c.reset();
      return lists;
    });
    if (!started) {
      error_toast(ui, started.error().message);
      return std::nullopt;
    }
    offer_pressed_action(slot, std::move(loading));
    return std::nullopt;
  }
  // No form means the body comes from the descriptor and the row alone. No body becomes JSON null,
  // which the slot's flow turns back into a request without one.
  json body = build_action_body(a, nullptr, row_ptr).value_or(nullptr);
  if (!call.confirm_text.empty()) {
    std::string title = call.label;
    // The device's summary name, an empty one included.
    if (a.path == "/api/devices/{dev}/commands/console.install" && page.device)
      if (const std::optional<std::string> name = present::summary_name(*page.device)) title = "Namesti konzolo na " + *name;
    // Built before the next line moves the call, whose label and texts it uses.
    kit::Dialog d = kit::dialog_confirm(std::move(title), call.confirm_text, call.label, call.destructive);
    offer_pressed_action(slot, dialog::ActionConfirm{std::move(call), std::move(body), row, std::move(d)});
    return std::nullopt;
  }
  // Sent as ActionChosen and not started here, because offer_pressed_action checks that state for
  // a double press.
  offer_pressed_action(slot, dialog::ActionChosen{std::move(call), std::move(body), row});
  return std::nullopt;
}

}  // namespace vv::pages
