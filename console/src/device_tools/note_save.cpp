/*
 * Carries a note from the tool's text to the server through one slot: starting a save fills it,
 * and polling takes the answer out once there is one. Failures of the path or the request come
 * back as that answer, while a worker that cannot start is reported at once. Only start_save_note
 * cuts the text.
 */
#include "device_tools/note_save.h"

#include "api/request_path.h"
#include "checks/checks_report.h"
#include "kit/toasts.h"

namespace vv::device_tools {

std::string cut_note_text(std::string_view text) { return checks::cut_text(text, note_limit_chars, note_cut_marker); }

api::ApiResult save_note_thread(api::Client client, std::string device_id, std::string text) {
  // A path that cannot be built ends here, so the error reaches poll_save_note without any
  // request.
  Result<std::string> path = api::id_path("/api/devices/{id}/notes", device_id);
  if (!path) return std::move(path).error();
  nlohmann::json body = nlohmann::json::object();
  body["text"] = std::move(text);
  return api::request(client, "POST", path.value(), body);
}

void start_note_worker(kit::Ui& ui, NoteSave& slot, HWND window, const api::Client& client,
                       std::string_view device_id, std::string text) {
  slot.drop();
  // The worker owns its client, id and text, because the caller's views may be gone before it
  // runs.
  Status started = start_request(slot, window, [client, id = std::string(device_id), text = std::move(text)]() mutable {
    return save_note_thread(std::move(client), std::move(id), std::move(text));
  });
  if (!started) kit::toast(ui, kit::ToastKind::Error, started.error().message);
}

void start_save_note(kit::Ui& ui, NoteSave& slot, HWND window, const api::Client& client,
                     std::string_view device_id, std::string_view text) {
  start_note_worker(ui, slot, window, client, device_id, cut_note_text(text));
}

void poll_save_note(kit::Ui& ui, NoteSave& slot, std::string_view success_text, kit::ToastKind success_kind) {
  std::optional<api::ApiResult> reply = slot.take();
  if (!reply) return;
  if (reply->ok())
    kit::toast(ui, success_kind, success_text);
  else
    kit::toast(ui, kit::ToastKind::Error, "Opombe ni bilo mogoče shraniti: " + reply->error().message);
}

}  // namespace vv::device_tools
