/*
 * Runs a session with no visible window: a message loop on the calling thread and a connection
 * thread that feeds HeadlessHandler. The two share the session state and a few locals of
 * run_headless_session, which the connection thread uses by reference. The loop ends on WM_CLOSE
 * or when the connection thread finishes. Then window_closed is set and the thread joined before
 * the window, the state and the event are taken down.
 */
#include "remote/headless_session.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "base/files.h"
#include "base/threads.h"
#include "base/worker.h"
#include "log/log.h"
#include "remote/session_registry.h"

namespace vv::remote {
namespace {

constexpr wchar_t kClassName[] = L"VelostranVuviQzSessionHost";

// WM_CLOSE is not passed on to DefWindowProcW, which would destroy the window while
// run_headless_session still uses it. The flag and the quit message end the loop, and the teardown
// destroys the window.
LRESULT CALLBACK host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CLOSE) {
    // Null for messages that arrive while the window is being created and after the teardown
    // clears the slot.
    auto* closed = reinterpret_cast<std::atomic<bool>*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (closed) closed->store(true);
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

bool register_class() {
  // The static runs the registration once per process, even with several sessions starting
  // together; a class that already exists counts as success.
  static const bool ok = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = host_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return ok;
}

// Reads a string two levels down: "viewer" and "path" on {"viewer":{"path":"/a"}} give "/a". A
// missing key, or a value of another type, gives an empty string instead of an exception.
std::string description_text(const nlohmann::json& d, const char* outer, const char* key) {
  if (!d.is_object()) return {};
  auto it = d.find(outer);
  if (it == d.end() || !it->is_object()) return {};
  auto v = it->find(key);
  return v != it->end() && v->is_string() ? v->get<std::string>() : std::string();
}

// Clamps before narrowing: 300 becomes 255, where a plain cast would give 44, and -5 becomes 0.
std::uint8_t clamp_byte(std::int64_t v) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255)); }

}  // namespace

std::optional<std::string> HeadlessHandler::handle(std::string_view m) {
  SessionShared& s = *s_;
  s.bytes_received.fetch_add(m.size());
  if (m.empty()) return std::nullopt;
  switch (static_cast<std::uint8_t>(m[0])) {
    case 1:
      if (auto screen = decode_screen(m)) {
        {
          // The new size and the removal of the old frame and tiles happen under one lock, so no
          // reader of the picture finds old content with the new size.
          std::lock_guard lock(s.picture_lock);
          s.picture.size_changed = 1;
          s.picture.screen_width = screen->width;
          s.picture.screen_height = screen->height;
          s.picture.frame.reset();
          s.picture.pending_tiles.clear();
        }
        s.monitor_count.store(screen->monitors);
        signal_render(s.render_event);
      }
      break;
    case 2:
      if (auto tiles = decode_tiles(m)) {
        s.pictures_received.fetch_add(1);
        s.pictures_handled.fetch_add(1);
        queue_message(s, encode_frame_ack(tiles->frame));
        signal_render(s.render_event);
      }
      break;
    case 9:
      if (auto picture = decode_h264(m)) {
        s.pictures_received.fetch_add(1);
        queue_message(s, encode_frame_ack(picture->frame));
      }
      break;
    case 5:
      if (auto status = decode_status(m)) {
        if (status->code == status_customer_ended)
          return status->text.empty() ? std::string("Stranka je končala sejo.") : std::move(status->text);
        set_text(s.status_text, std::move(status->text));
      }
      break;
    default:
      break;
  }
  return std::nullopt;
}

void run_headless_session(SessionStart& start, SessionEndGuard& guard) {
  HANDLE render_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  bool dry_run = false;
  files::env(L"KX_TEST_INPUT", &dry_run);
  Session session = new_session_state(render_event, dry_run);
  std::atomic<bool> closed{false};
  HWND window = nullptr;
  if (register_class())
    window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  // Leaves before anything is registered or started, so the event is the one thing to release;
  // guard is left untouched.
  if (!window) {
    log::event("Okna oddaljene seje ni mogoče zagnati.");
    if (render_event) CloseHandle(render_event);
    return;
  }
  // host_proc reaches closed through this slot. The flag lives in this function's frame, so the
  // slot is cleared before the function returns.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&closed));
  register_session_window(window, session);

  ConnectionInputs inputs;
  inputs.client = start.client;
  inputs.viewer_path = description_text(start.description, "viewer", "path");
  inputs.ticket = description_text(start.description, "viewer", "ticket");
  inputs.session = session;
  inputs.window = window;
  inputs.quality = clamp_byte(start.quality);
  inputs.fps = clamp_byte(start.fps);
  inputs.make_handler = [](const Session& s, HWND, const p2p::PeerHandle&) -> Result<std::unique_ptr<IncomingHandler>> {
    return std::unique_ptr<IncomingHandler>(std::make_unique<HeadlessHandler>(s));
  };
  std::atomic<bool> connection_done{false};
  // inputs and connection_done are captured by reference and must outlive the thread, which the
  // join below ensures. The flag is set before the wake, so the loop finds it true when the
  // message arrives.
  std::thread connection = threads::spawn("relay", [&inputs, &connection_done, window] {
    connection_thread(std::move(inputs));
    connection_done.store(true);
    wake_window(window);
  });

  if (!connection.joinable()) {
    log::event("ws: povezovalne niti seje ni mogoče zagnati");
    // Skips the loop but not the teardown, so the session is still ended on the server.
    closed.store(true);
  }
  MSG msg;
  // GetMessageW returns 0 for the quit message and -1 for an error; both end the loop.
  while (!closed.load() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // WM_APP alone is not enough, because it may also arrive while the connection is still
    // running.
    if (msg.message == WM_APP && connection_done.load()) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // Must come before the join: the connection thread reconnects until it sees the window closed,
  // and the join would otherwise wait for it.
  session->window_closed.store(true);
  if (connection.joinable()) connection.join();

  unregister_session_window(window);
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
  // Read after the join, when the connection thread can no longer change the flag.
  end_session(guard, session->customer_ended.load() ? "ClosedOnDevice" : "ClosedByTechnician");
  session.reset();
  CloseHandle(render_event);
}

}  // namespace vv::remote
