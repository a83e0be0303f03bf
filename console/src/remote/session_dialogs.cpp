/*
 * Builds the dialogs for diagnostics, port forwards and the hand-off of control, and carries them
 * out once confirmed. An opener leaves a PendingDialog with a purpose number in BarsState;
 * confirm_session_dialog picks the action by that number and reads typed values back by field key.
 * The collaborators request and the hand-off run on session threads, so the caller does not wait
 * for the server. The collaborators' reply comes back through a locked slot in the session, which
 * poll_collaborators empties. Typed forwards and the remote desktop one share a single helper and
 * the session's list of forwards.
 */
#include "remote/session_dialogs.h"

#include <mutex>

#include "api/request_path.h"
#include "base/process_launch.h"
#include "base/utf.h"
#include "kit/clipboard.h"
#include "kit/toasts.h"
#include "log/log.h"
#include "remote/session_registry.h"

namespace vv::remote {
namespace {

// The first field with this key, or null. The pointer leads into d, so it is valid only as long as
// d and its fields stay unchanged.
const kit::DialogField* field(const kit::Dialog& d, std::string_view key) {
  for (const kit::DialogField& f : d.fields)
    if (f.key == key) return &f;
  return nullptr;
}

// The address onto the clipboard; the session's own clipboard sync leaves it there.
bool put_on_clipboard(SessionShared& s, std::string_view text) {
  if (!kit::clipboard_set_text(text)) return false;
  std::lock_guard lock(s.clipboard_dedup.lock);
  // Read after the write, because every clipboard change moves the system's sequence number on: a
  // number taken earlier would mark the old content instead of this text.
  s.clipboard_dedup.value.ignored_sequence = GetClipboardSequenceNumber();
  return true;
}

Result<fwd::LocalAddress> forward(const BarsInput& in, std::uint16_t local_port, std::string host, std::uint16_t port) {
  return fwd::start_port_forward(in.session->forwards, make_forward_sink(in.session), local_port, std::move(host), port);
}

void confirm_port_forward(const BarsInput& in, const kit::Dialog& d) {
  SessionShared& s = *in.session;
  const kit::DialogField* target = field(d, "t");
  const kit::DialogField* local = field(d, "l");
  const auto request = target && local ? session::parse_forward_request(target->value, local->value) : std::nullopt;
  if (!request) {
    show_notice_for(s, "Cilj vpišite kot naslov:vrata (npr. 192.168.1.1:80), lokalna vrata kot število med 0 in 65535.",
                    8000);
    return;
  }
  auto bound = forward(in, request->local_port, request->host, request->port);
  if (!bound) {
    show_notice_for(s, "Lokalna vrata " + std::to_string(request->local_port) +
                           " so že zasedena. Izberite druga ali vpišite 0.",
                    8000);
    return;
  }
  // The bound address is used from here on, not the requested port: a request for 0 does not tell
  // which port was opened.
  log::event("port forward " + bound->text + " -> " + request->host + ":" + std::to_string(request->port));
  (void)put_on_clipboard(s, bound->text);
  show_notice_for(s, bound->text + " na tem računalniku vodi do " + request->host + ":" + std::to_string(request->port) +
                         " pri stranki (naslov je kopiran).",
                  10000);
}

// The client by its full system path, never found in the current folder.
std::wstring remote_desktop_client() {
  wchar_t dir[MAX_PATH];
  const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  // On success n is the length without the terminating null; when the buffer is too small it is
  // the size needed, and dir holds no usable path. Zero means the call failed.
  if (n == 0 || n >= MAX_PATH) return L"C:\\Windows\\System32\\mstsc.exe";
  return std::wstring(dir, n) + L"\\mstsc.exe";
}

}  // namespace

void open_diagnostics(BarsState& b, const BarsInput& in) {
  SessionShared& s = *in.session;
  session::DiagnosticsInput d;
  d.connected = s.connected.load();
  d.width = in.picture_width;
  d.height = in.picture_height;
  d.quality = b.quality;
  d.frame_rate = b.frame_rate;
  d.tiles_only = s.tiles_only.load();
  d.picture_kind = s.picture_kind.load();
  d.direct = s.direct_path.load();
  d.rtt_ms = s.last_rtt_ms.load();
  d.skipped = s.skipped_pictures.load();
  d.h264_failed = s.h264_failed.load();
  d.h264_available = media_foundation_present();
  d.records = in.stats.records;
  d.received = in.stats.received;
  d.decoded = in.stats.decoded;
  d.presented = in.stats.presented;
  d.mbits = in.stats.mbits;
  kit::Dialog dialog =
      kit::dialog_confirm("Diagnostika povezave", session::diagnostics_text(d), "Kopiraj meritve", false);
  dialog.cancel_label = "Zapri";
  // The text travels inside the dialog, so confirming copies the figures the technician saw, not
  // newer ones.
  b.dialog = PendingDialog{std::move(dialog), diagnostics_purpose};
}

void open_port_forward_dialog(BarsState& b) {
  kit::DialogField target;
  // The keys "t" and "l" must match those confirm_port_forward looks up.
  target.key = "t";
  target.label = "Cilj v omrežju stranke (naslov:vrata)";
  target.value = "192.168.1.1:80";
  kit::DialogField local;
  local.key = "l";
  local.label = "Lokalna vrata na tem računalniku (0 = poljubna)";
  local.value = "0";
  kit::Dialog dialog = kit::dialog_form("Posreduj vrata", {std::move(target), std::move(local)});
  dialog.confirm_label = "Posreduj";
  b.dialog = PendingDialog{std::move(dialog), port_forward_purpose};
}

void start_remote_desktop(const BarsInput& in) {
  SessionShared& s = *in.session;
  // The target is the loopback address as seen from the customer's computer. Local port 0 avoids a
  // clash with a remote desktop service or another forward on this one.
  auto bound = forward(in, 0, "127.0.0.1", 3389);
  if (!bound) {
    show_notice_for(s, "Lokalnih vrat ni bilo mogoče odpreti: " + bound.error().message, 8000);
    return;
  }
  log::event("remote desktop: mstsc.exe /v:" + bound->text);
  (void)launch_process(remote_desktop_client(), {L"/v:" + widen(bound->text)});
  show_notice_for(s, "Oddaljeno namizje prek seje: " + bound->text + " (vrata 3389 pri stranki).", 8000);
}

void start_collaborators(const BarsInput& in) {
  // The thread gets its own copies, since BarsInput holds mostly references and may be gone before
  // the reply arrives.
  if (!start_session_thread("remote-collaborators", [id = in.session_id, c = in.start.client, s = in.session] {
        collaborators_thread(id, c, s);
      }))
    show_notice_for(*in.session, thread_start_error().message, 6500);
}

void poll_collaborators(BarsState& b, const BarsInput& in) {
  CollaboratorsSlot slot;
  {
    std::lock_guard lock(in.session->collaborators.lock);
    if (std::holds_alternative<std::monostate>(in.session->collaborators.value)) return;
    // Taking the reply out empties the slot, so one reply opens one dialog however often this is
    // polled. The lock ends here, and the dialog is built without holding up the worker.
    slot = std::exchange(in.session->collaborators.value, std::monostate{});
  }
  if (const auto* failure = std::get_if<CollaboratorsFailure>(&slot)) {
    // Purpose 0 has no case in confirm_session_dialog, so confirming this message does nothing
    // there.
    b.dialog = PendingDialog{kit::dialog_message("Sodelavci", failure->text), 0};
    return;
  }
  const nlohmann::json& reply = std::get<nlohmann::json>(slot);
  const nlohmann::json empty = nlohmann::json::array();
  // Points at the empty array or into reply, both of which outlive its last use. A reply of
  // another shape, such as "collaborators": null, thus gives a dialog without rows instead of an
  // exception.
  const nlohmann::json* list = &empty;
  std::string controller;
  if (reply.is_object()) {
    if (auto it = reply.find("collaborators"); it != reply.end() && it->is_array()) list = &*it;
    if (auto it = reply.find("controllerUserId"); it != reply.end() && it->is_string()) controller = it->get<std::string>();
  }
  kit::DialogField choice;
  choice.kind = kit::FieldKind::Choice;
  choice.key = "t";
  choice.label = "Nadzor ima";
  choice.options = session::collaborator_rows(*list);
  // Preselects whoever has control now; stays empty when the reply names nobody.
  choice.value = controller;
  kit::Dialog dialog = kit::dialog_form("Sodelavci in predaja nadzora", {std::move(choice)});
  dialog.confirm_label = "Predaj nadzor";
  b.dialog = PendingDialog{std::move(dialog), handoff_purpose};
  log::event("collaborators " + std::to_string(list->size()));
}

void confirm_session_dialog(BarsState& b, kit::Ui& ui, const BarsInput& in, const PendingDialog& done) {
  SessionShared& s = *in.session;
  switch (done.purpose) {
    case diagnostics_purpose:
      if (put_on_clipboard(s, done.dialog.text))
        kit::toast(ui, kit::ToastKind::Success, "Meritve so kopirane v odložišče.");
      return;
    case port_forward_purpose:
      confirm_port_forward(in, done.dialog);
      return;
    case handoff_purpose: {
      const kit::DialogField* chosen = field(done.dialog, "t");
      kit::toast(ui, kit::ToastKind::Info, "Predajam upravljanje …");
      // The toast above only announces the attempt. The chosen id is copied, because the dialog
      // need not outlive this call.
      if (!start_session_thread("remote-handoff", [id = in.session_id, user = chosen ? chosen->value : std::string(),
                                                   c = in.start.client] { handoff_thread(id, user, c); }))
        show_notice_for(s, thread_start_error().message, 6500);
      return;
    }
    default:
      (void)b;
      return;
  }
}

void handoff_thread(std::string session_id, std::string user_id, api::Client client) {
  // The inner braces make one key and value pair, so the body is a JSON object; with single braces
  // it would be an array of two strings.
  const nlohmann::json body = {{"targetUserId", std::move(user_id)}};
  (void)api::request(client, "POST", "/api/sessions/" + api::path_segment(session_id) + "/handoff", body);
}

}  // namespace vv::remote
