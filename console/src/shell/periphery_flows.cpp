/*
 * Runs the main window's short flows as states of the dialog slot. A start function launches a
 * request on a worker and then offers a loading state that holds the pending reply. Each step_flow
 * takes its state by value and returns what the slot holds next; while the reply is still out,
 * that is the same state again. Enrolment leads from the setup reply to a form with a job, and
 * recordings lead from a session list to a choice, a download and a player thread. Notification
 * changes alter the caller's list first and send their request afterwards.
 */
#include "shell/periphery_flows.h"

#include <windows.h>

#include <memory>
#include <utility>

#include "base/file.h"
#include "base/files.h"
#include "base/utf.h"
#include "kit/toasts.h"
#include "log/log.h"
#include "gfx/text.h"
#include "kit/widgets.h"
#include "pages/dialog_flow.h"
#include "present/white_space.h"
#include "remote/recording_download.h"
#include "remote/recordings.h"
#include "remote/recording_player.h"
#include "base/worker.h"
#include "pages/request_workers.h"

namespace vv::shell {
namespace {

using namespace pages::dialog;
using pages::DialogContext;
using pages::DialogEffects;
using pages::DialogQueue;
using pages::DialogState;

void error_toast(kit::Ui& ui, const std::string& text) { kit::toast(ui, kit::ToastKind::Error, text); }

kit::DialogOutcome run(kit::Ui& ui, const DialogContext& ctx, kit::Dialog& d) { return pages::run_dialog(ui, ctx, d); }

// While a recording downloads: a card near the top left of the page area.
void draw_recording_card(kit::Ui& ui, const gfx::Rect& page) {
  // With the page at x 200 and y 50, the card covers x 226 to 516 and y 62 to 98.
  const gfx::Rect card{page.x + 26, page.y + 12, 290, 36};
  kit::panel(ui, card, 14);
  gfx::draw_text(ui.renderer, "Prenašam posnetek seje …", card, gfx::TextStyle{13, 600, 0}, ui.palette.text,
                 gfx::align_center);
}

// Receives what enable_mfa_job returns, which is the reply of the enable request; the recovery
// codes are read from it.
std::optional<kit::Dialog> mfa_enabled(kit::Ui&, DialogEffects&, const nlohmann::json& reply) {
  return kit::dialog_message("Dvostopenjska prijava je vklopljena", pages::recovery_codes_text(reply));
}

// The slot here is the pending reply inside a state that is not yet in the dialog queue. On false
// the toast is already shown and the caller must drop that state, because no reply would ever
// reach it.
template <class Slot, class F>
bool start(kit::Ui& ui, Slot& slot, HWND window, F work) {
  if (const Status started = start_request(slot, window, std::move(work)); !started) {
    error_toast(ui, started.error().message);
    return false;
  }
  return true;
}

// Owns its client and code. run() moves both out, so a job object is good for one run.
struct EnableMfaJob final : pages::Job {
  EnableMfaJob(api::Client c, std::string code) : client(std::move(c)), code(std::move(code)) {}
  api::ApiResult run() override { return enable_mfa_job(std::move(client), std::move(code)); }
  api::Client client;
  std::string code;
};

// The first field with the key wins. A missing key gives an empty string, which the caller cannot
// tell from an empty answer.
std::string field_value(const kit::Dialog& d, std::string_view key) {
  for (const kit::DialogField& f : d.fields)
    if (f.key == key) return f.value;
  return {};
}

constexpr const char* recordings_title = "Posnetki sej";
constexpr const char* recording_title = "Posnetek seje";

// The player runs on a thread of its own with the downloaded file.
void open_recording_player(kit::Ui& ui, files::File file, const std::string& label) {
  // The lambda shares a pointer, so copying it does not copy the file. The thread moves the file
  // out, which makes the player its only user.
  auto shared = std::make_shared<files::File>(std::move(file));
  const Status started = start_detached("recording-player", [shared, label] {
    remote::recording_player_thread(label, std::move(*shared));
  });
  if (!started) kit::toast(ui, kit::ToastKind::Error, started.error().message);
}

}  // namespace

// The result is the first request's reply, whatever the second one does: if reading the user
// fails, the old record stays and the enrolment still counts as done.
api::ApiResult enable_mfa_job(api::Client client, std::string code) {
  // A code typed as " 123456 " is sent as "123456".
  const nlohmann::json body{{"code", present::trim_white(code)}};
  api::ApiResult enabled = api::request(client, "POST", "/api/auth/mfa/enable", body);
  if (!enabled) return enabled;
  api::ApiResult me = api::request(client, "GET", "/api/auth/me");
  if (me && me.value().is_object()) {
    // Copies of the client share one state, so the user record is replaced under token_lock. The
    // lock is taken after the request has returned and is not held across the network call.
    std::lock_guard<std::mutex> lock(client->token_lock);
    client->user = me.value();
  }
  return enabled;
}

// The request is started before the state is offered, so a loading state without a request behind
// it never enters the queue. The lambda is mutable so that it can move its own client on.
void start_mfa_enrolment(kit::Ui& ui, DialogQueue& slot, const api::Client& client, HWND window) {
  LoadingMfaSetup loading;
  if (!start(ui, loading.reply, window, [client]() mutable { return pages::mfa_setup_thread(std::move(client)); })) return;
  offer_dialog_state(slot, std::move(loading));
}

void start_recordings_list(kit::Ui& ui, DialogQueue& slot, const api::Client& client, HWND window) {
  // Only a loading list blocks a new one. A state of another type, such as an open choice or a
  // running download, does not.
  if (pages::slot_holds<LoadingSessions>(slot, [](const LoadingSessions&) { return true; })) return;
  LoadingSessions loading;
  if (!start(ui, loading.reply, window, [client]() mutable { return pages::fetch_sessions_thread(std::move(client)); }))
    return;
  offer_dialog_state(slot, std::move(loading));
}

DialogState step_flow(kit::Ui& ui, const DialogContext& ctx, DialogEffects&, LoadingMfaSetup d) {
  std::optional<api::ApiResult> reply = d.reply.take();
  // No reply yet: the state goes back with its pending reply, and the next step asks again.
  if (!reply) return d;
  if (!*reply) {
    error_toast(ui, reply->error().message);
    return Idle{};
  }
  const nlohmann::json& v = reply->value();
  // A reply without a string "secret" gives an empty key field instead of an exception; the form
  // opens all the same.
  const std::string secret = v.is_object() && v.contains("secret") && v["secret"].is_string()
                                 ? v["secret"].get<std::string>()
                                 : std::string();
  std::vector<kit::DialogField> fields(2);
  fields[0].key = "secret";
  fields[0].label = "1. V aplikaciji Authenticator izberite »Dodaj račun« in vpišite ključ ročno:";
  fields[0].value = secret;
  fields[1].key = "code";
  fields[1].label = "2. Vpišite 6-mestno kodo iz aplikacije:";
  return JobConfirm{kit::dialog_form("Dvostopenjska prijava", std::move(fields)),
                    [client = ctx.client](const kit::Dialog& answered) -> pages::JobBox {
                      return std::make_unique<EnableMfaJob>(client, field_value(answered, "code"));
                    },
                    "mfa", mfa_enabled};
}

DialogState step_flow(kit::Ui& ui, const DialogContext& ctx, DialogEffects&, LoadingSessions d) {
  std::optional<api::ApiResult> reply = d.reply.take();
  if (!reply) return d;
  if (!*reply) return Message{kit::dialog_message(recordings_title, reply->error().message)};
  auto options = remote::recording_options(reply->value());
  // Leaving here on an empty list also guarantees that options.front() below has an element.
  if (options.empty()) return Message{kit::dialog_message(recordings_title, "Ni končanih sej.")};
  std::vector<kit::DialogField> fields(1);
  fields[0].kind = kit::FieldKind::Choice;
  fields[0].key = "session";
  fields[0].label = "Končana seja (čas UTC)";
  // Copied, not moved: the same list goes into RecordingChoice, where the chosen session's label
  // is looked up by its id.
  fields[0].options = options;
  fields[0].value = options.front().first;
  kit::Dialog form = kit::dialog_form(recordings_title, std::move(fields));
  form.text = "Predvajanje je na voljo za seje, ki so bile posnete na strežniku.";
  form.confirm_label = "Predvajaj";
  form.cancel_label = "Prekliči";
  return RecordingChoice{std::move(form), std::move(options)};
}

// Still open keeps the state, confirmed starts the download, and any other outcome empties the
// slot.
DialogState step_flow(kit::Ui& ui, const DialogContext& ctx, DialogEffects&, RecordingChoice d) {
  const kit::DialogOutcome outcome = run(ui, ctx, d.dialog);
  if (outcome == kit::dialog_open) return d;
  if (outcome != kit::dialog_confirmed) return Idle{};
  const std::string id = field_value(d.dialog, "session");
  RecordingDownload download{remote::recording_label(d.options, id), {}};
  if (!start(ui, download.reply, ctx.window, [client = ctx.client, id]() mutable {
        Result<files::File> file = remote::download_recording(id, client);
        // Gives up the worker's hold on the client as soon as the download is over, before the
        // file is handed back.
        client.reset();
        return file;
      }))
    return Idle{};
  return download;
}

DialogState step_flow(kit::Ui& ui, const DialogContext& ctx, DialogEffects& fx, RecordingDownload d) {
  std::optional<Result<files::File>> reply = d.reply.take();
  if (!reply) {
    // This state has no dialog to show, so the card is drawn again on each step until the reply
    // arrives.
    fx.keep_waiting = true;
    draw_recording_card(ui, ctx.page_area);
    return d;
  }
  if (!*reply)
    return Message{kit::dialog_message(recording_title,
                                       remote::recording_failure_text(reply->error().status, reply->error().message))};
  // The optional says whether a reply came, the Result inside it whether the download worked. Past
  // both checks, ownership of the file moves to the player.
  open_recording_player(ui, std::move(*reply).value(), d.label);
  return Idle{};
}

namespace {

// The method and path reach the worker as bare pointers and must outlive the request; both callers
// pass string literals.
void send_notification_change(kit::Ui& ui, DialogQueue& slot, const api::Client& client, HWND window,
                              const char* method, const char* path) {
  // The local change stands whatever the server answers: a failure is only its toast.
  // Pressed again while the same request is still on its way, nothing more is sent.
  if (pages::slot_holds<Sending>(slot, [&](const Sending& s) { return s.method == method && s.path == path; })) return;
  Sending sending{{}, method, path};
  if (!start(ui, sending.reply, window, [client, method, path]() mutable {
        return pages::request_thread(std::move(client), method, path);
      }))
    return;
  offer_dialog_state(slot, std::move(sending));
}

}  // namespace

void mark_all_notifications_read(kit::Ui& ui, DialogQueue& slot, std::vector<nlohmann::json>& notifications,
                                 std::size_t& unread, const api::Client& client, HWND window) {
  unread = 0;
  // Entries that are not objects are skipped: setting a key on a string or an array would throw,
  // and a null would turn into an object.
  for (nlohmann::json& n : notifications)
    if (n.is_object()) n["read"] = true;
  send_notification_change(ui, slot, client, window, "POST", "/api/notifications/read-all");
}

// A mark-as-read request still on its way does not hold this one back, since method and path
// differ.
void delete_all_notifications(kit::Ui& ui, DialogQueue& slot, std::vector<nlohmann::json>& notifications,
                              std::size_t& unread, const api::Client& client, HWND window) {
  notifications.clear();
  unread = 0;
  send_notification_change(ui, slot, client, window, "DELETE", "/api/notifications");
}

}  // namespace vv::shell
