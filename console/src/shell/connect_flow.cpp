/*
 * Turns a request to connect to a device into an open session window. The request runs on a worker
 * and its reply is collected later by a polling step, which opens the session, queues a question
 * when the device is busy, or leaves an error text in the shell state. The device id and label are
 * kept in the shell state in between, because the reply is handled with those and not with the
 * request. A first attempt and a repeated one share the same reply slot.
 */
#include "shell/connect_flow.h"

#include <utility>

#include "base/worker.h"
#include "kit/toasts.h"
#include "log/log.h"
#include "remote/session_open.h"
#include "remote/session_registry.h"
#include "fleet/join_flow.h"
#include "pages/dialog_flow.h"
#include "shell/shell_state.h"

namespace vv::shell {
namespace {

Status start_worker_for(ShellState& s, Pending<api::ApiResult>& slot, const std::string& device_id, const ConnectSeams& seams) {
  if (seams.start) return seams.start(slot, device_id);
  return start_request(slot, s.window, [id = device_id, client = s.client]() mutable {
    return remote::request_connect(client, id);
  });
}

// The slot stays local until the worker has started, so a failed start shows a toast and leaves
// the shell's own slot untouched; only a started request replaces it.
void launch(ShellState& s, kit::Ui& ui, const ConnectSeams& seams) {
  Pending<api::ApiResult> slot;
  if (const Status started = start_worker_for(s, slot, s.connect_device_id, seams); !started) {
    kit::toast(ui, kit::ToastKind::Error, started.error().message);
    return;
  }
  s.connect_reply = std::move(slot);
}

void open_session(ShellState& s, nlohmann::json description, const ConnectSeams& seams) {
  if (seams.open) {
    seams.open(std::move(description), s.connect_device_name, s.connect_device_id);
    return;
  }
  // While no user settings are held, the session opens with quality 100 and fps 60.
  const std::int64_t quality = s.user_settings ? s.user_settings->quality : 100;
  const std::int64_t fps = s.user_settings ? s.user_settings->fps : 60;
  remote::open_session_window(s.client, std::move(description), s.connect_device_name, s.connect_device_id, quality,
                              fps, remote::signin_generation());
}

}  // namespace

std::string connect_failure_text(const std::string& label, const Error& error) {
  return "Povezava na " + label + " ni mogoča: " + error.message;
}

std::string connect_without_id_text(const std::string& label) {
  return (label.empty() ? std::string("Povezava ni mogoča") : "Povezava na " + label + " ni mogoča") +
         ": strežnik za to napravo ni poslal oznake.";
}

bool is_device_busy(const Error& error) { return error.code && *error.code == "device_busy"; }

void start_connect(ShellState& s, kit::Ui& ui, const pages::ConnectRequest& request, const ConnectSeams& seams) {
  // A second request is ignored while one is busy; otherwise it would overwrite the id and label
  // that the awaited reply still needs.
  if (s.connect_reply.busy()) return;
  // A record without an id names no device: nothing is asked of the server.
  if (request.id.empty()) {
    log::event("connect: naprava nima oznake id, povezava ni poslana");
    kit::toast(ui, kit::ToastKind::Error, connect_without_id_text(request.label));
    return;
  }
  s.connect_device_name = request.label;
  s.connect_device_id = request.id;
  s.pending_error.clear();
  kit::toast(ui, kit::ToastKind::Info, "Vzpostavljam povezavo z napravo " + s.connect_device_name + " …");
  launch(s, ui, seams);
}

// Unlike a first attempt, this does not yield to a busy slot: the new id and label take effect at
// once, so an earlier reply must not be matched with them.
void connect_again(ShellState& s, kit::Ui& ui, std::string device_id, std::string label, const ConnectSeams& seams) {
  s.connect_device_id = std::move(device_id);
  s.connect_device_name = std::move(label);
  s.connect_reply.drop();  // a reply still awaited is dropped
  launch(s, ui, seams);
}

void connect_step(ShellState& s, kit::Ui& ui, std::optional<pages::ConnectRequest> request, const ConnectSeams& seams) {
  if (request) start_connect(s, ui, *request, seams);
  std::optional<api::ApiResult> reply = s.connect_reply.take();
  if (!reply) return;
  if (*reply) {
    nlohmann::json& description = reply->value();
    if (description.is_object()) {
      // The warning is read before the description is moved into the session call; it only informs
      // and does not stop the session from opening.
      auto warning = description.find("warning");
      if (warning != description.end() && warning->is_string())
        kit::toast(ui, kit::ToastKind::Info, warning->get_ref<const std::string&>());
    }
    open_session(s, std::move(description), seams);
    return;
  }
  const Error& error = reply->error();
  if (is_device_busy(error)) {
    kit::Dialog question = kit::dialog_confirm(
        s.connect_device_name + " je zaseden",
        "Na tem računalniku je že povezan drug tehnik. Naj ga vprašam za dovoljenje, da se povežeš tudi ti?", "Vprašaj",
        false);
    // A form the technician is filling in is not thrown away: the question waits its turn.
    pages::offer_dialog_state(s.dialog, fleet::JoinQuestion{s.connect_device_id, s.connect_device_name, std::move(question)});
    ui.repaint = true;
    return;
  }
  s.pending_error = connect_failure_text(s.connect_device_name, error);
}

}  // namespace vv::shell
