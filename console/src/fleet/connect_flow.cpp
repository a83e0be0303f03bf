/*
 * Carries a single connect at a time from a page's request to a session window. connect_step first
 * starts a new request if there is one, then polls the awaited reply and opens the session, queues
 * a question for a busy device, or sets the failure text. ConnectState keeps the device's name and
 * id between those moments, so they must describe the device whose reply is awaited. connect_again
 * joins the same path at the launch, after discarding an earlier reply.
 */
#include "fleet/connect_flow.h"

#include <utility>

#include "base/worker.h"
#include "kit/toasts.h"
#include "log/log.h"
#include "remote/session_open.h"
#include "remote/session_registry.h"
#include "fleet/join_flow.h"
#include "pages/dialog_flow.h"

namespace vv::fleet {
namespace {

Status start_worker_for(const ConnectFrame& f, Pending<api::ApiResult>& slot, const std::string& device_id, const ConnectSeams& seams) {
  if (seams.start) return seams.start(slot, device_id);
  // Id and client are captured by value because the worker may outlive this call and the frame's
  // references.
  return start_request(slot, f.window, [id = device_id, client = f.client]() mutable {
    return remote::request_connect(client, id);
  });
}

void launch(ConnectState& c, const ConnectFrame& f, kit::Ui& ui, const ConnectSeams& seams) {
  Pending<api::ApiResult> slot;
  if (const Status started = start_worker_for(f, slot, c.device_id, seams); !started) {
    kit::toast(ui, kit::ToastKind::Error, started.error().message);
    return;
  }
  // Assigned only after a successful start, so a failed one leaves c.reply as it was.
  c.reply = std::move(slot);
}

void open_session(const ConnectState& c, const ConnectFrame& f, nlohmann::json description,
                  const ConnectSeams& seams) {
  if (seams.open) {
    seams.open(std::move(description), c.device_name, c.device_id);
    return;
  }
  remote::open_session_window(f.client, std::move(description), c.device_name, c.device_id, f.quality, f.fps,
                              remote::signin_generation());
}

}  // namespace

std::string connect_failure_text(const std::string& label, const Error& error) {
  return "Povezava na " + label + " ni mogoča: " + error.message;
}

std::string connect_without_id_text(const std::string& label) {
  // An empty label gives "Povezava ni mogoča: …", without a dangling "na".
  return (label.empty() ? std::string("Povezava ni mogoča") : "Povezava na " + label + " ni mogoča") +
         ": strežnik za to napravo ni poslal oznake.";
}

bool is_device_busy(const Error& error) { return error.code && *error.code == "device_busy"; }

void start_connect(ConnectState& c, const ConnectFrame& f, kit::Ui& ui, const pages::ConnectRequest& request, const ConnectSeams& seams) {
  // Comes before the name and id are overwritten, so an awaited reply is still reported under its
  // own device.
  if (c.reply.busy()) return;
  // A record without an id names no device: nothing is asked of the server.
  if (request.id.empty()) {
    log::event("connect: naprava nima oznake id, povezava ni poslana");
    kit::toast(ui, kit::ToastKind::Error, connect_without_id_text(request.label));
    return;
  }
  c.device_name = request.label;
  c.device_id = request.id;
  // The frame is const, but failure is a reference member, so the text it refers to can be
  // changed.
  f.failure.clear();
  kit::toast(ui, kit::ToastKind::Info, "Vzpostavljam povezavo z napravo " + c.device_name + " …");
  launch(c, f, ui, seams);
}

void connect_again(ConnectState& c, const ConnectFrame& f, kit::Ui& ui, std::string device_id, std::string label,
                   const ConnectSeams& seams) {
  c.device_id = std::move(device_id);
  c.device_name = std::move(label);
  // Needed before launch, which leaves c.reply alone when the start fails: the old device's reply
  // would then be handled under the new name and id.
  c.reply.drop();  // a reply still awaited is dropped
  launch(c, f, ui, seams);
}

void connect_step(ConnectState& c, const ConnectFrame& f, kit::Ui& ui, std::optional<pages::ConnectRequest> request,
                  const ConnectSeams& seams) {
  if (request) start_connect(c, f, ui, *request, seams);
  std::optional<api::ApiResult> reply = c.reply.take();
  if (!reply) return;
  if (*reply) {
    nlohmann::json& description = reply->value();
    if (description.is_object()) {
      // Read before the description is moved into open_session. A warning only informs; the
      // session opens regardless.
      auto warning = description.find("warning");
      if (warning != description.end() && warning->is_string())
        kit::toast(ui, kit::ToastKind::Info, warning->get_ref<const std::string&>());
    }
    open_session(c, f, std::move(description), seams);
    return;
  }
  const Error& error = reply->error();
  if (is_device_busy(error)) {
    kit::Dialog question = kit::dialog_confirm(
        c.device_name + " je zaseden",
        "Na tem računalniku je že povezan drug tehnik. Naj ga vprašam za dovoljenje, da se povežeš tudi ti?", "Vprašaj",
        false);
    // A form the technician is filling in is not thrown away: the question waits its turn.
    pages::offer_dialog_state(f.dialog, JoinQuestion{c.device_id, c.device_name, std::move(question)});
    ui.repaint = true;
    return;
  }
  f.failure = connect_failure_text(c.device_name, error);
}

}  // namespace vv::fleet
