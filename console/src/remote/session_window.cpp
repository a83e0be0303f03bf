// The session window's life: opening, the message loop with its pacing, one
// frame in its fixed order, the statistics once a second, and the closing.
//
// Sections: window-local state; opening; the frame; statistics; the loop;
// closing.
#include "remote/session_window.h"

#include <objbase.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>

#include "api/request_path.h"
#include "base/com_apartment.h"
#include "base/json_fields.h"
#include "base/wipe.h"
#include "base/worker.h"
#include "gfx/text.h"
#include "kit/clipboard.h"
#include "kit/palette.h"
#include "kit/toasts.h"
#include "kit/ui_window.h"
#include "kit/window.h"
#include "log/log.h"
#include "net/url.h"
#include "remote/clipboard_sync.h"
#include "remote/connection_thread.h"
#include "remote/file_workers.h"
#include "remote/incoming_handler.h"
#include "remote/keyboard_hook.h"
#include "remote/picture_slots.h"
#include "remote/quality_report.h"
#include "remote/session_bars.h"
#include "remote/session_registry.h"
#include "remote/session_test_input.h"
#include "remote/window_input.h"
#include "session/picture_layout.h"

namespace vv::remote {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// About 31 frames a second (1000 / 32) for the waiting card, until the first picture arrives.
constexpr auto animating_wait = 32ms;
// The longest sleep of a visible, idle window. It is shorter than idle_frame, so the end
// conditions are looked at about four times a second even when no frame is due.
constexpr auto idle_wait = 250ms;
constexpr auto idle_frame = 500ms;
// One record is added about once a second, so the averages cover roughly the last 15 s of drawing.
constexpr std::size_t stats_ring_size = 15;

struct StatsRecord {
  double received = 0, decoded = 0, presented = 0, mbits = 0;
};

// ---- window-local state ----

struct SessionWindow {
  // Both references belong to the caller of run_session_window and outlive this record.
  SessionStart& start;
  SessionEndGuard& guard;
  std::string session_id, viewer_path, ticket;
  HWND hwnd = nullptr;
  HANDLE render_event = nullptr;
  Session session;
  std::shared_ptr<ViewGeometry> geometry = std::make_shared<ViewGeometry>();
  std::shared_ptr<OverlayFlag> overlay = std::make_shared<OverlayFlag>();
  kit::UiWindow window;  // its context, then the window itself
  VideoPipeline pipeline;
  SessionTestHooks hooks;
  TestRun test;
  BarsState bars;
  std::optional<voice::Capture> microphone;  // while voice is on
  std::uint8_t fps = 0;
  bool animations = true;
  SteadyInstant loop_start{}, stats_at{}, pointer_moved{}, frame_at{};
  float last_pointer_x = -1, last_pointer_y = -1;
  QualitySampling sampling;
  std::uint64_t received_then = 0, decoded_then = 0, presented_then = 0, bytes_then = 0;
  std::deque<StatsRecord> stats;
  std::string status_line;
  std::optional<std::uint64_t> seconds_limit;
  ComPtr<ID2D1Bitmap1> cursor;
  CursorImage cursor_meta;
  bool close_requested = false;
  bool render_failed = false;

  // Covers the returns that come before start_threads has wiped the ticket.
  ~SessionWindow() { wipe(ticket); }
};

// Wraps instead of clamping: 300 becomes 44 and -1 becomes 255.
std::uint8_t low_byte(std::int64_t v) { return static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) & 0xFF); }

// ---- opening ----

void place_for_test(HWND hwnd) {
  // Takes the right half of that monitor, 40 pixels short of its height: at 1920 x 1080 with its
  // corner at 0, 0 the window starts at x = 960 and measures 960 x 1040.
  const auto monitor = kit::fastest_monitor();
  if (!monitor) return;
  const int width = monitor->right - monitor->left, height = monitor->bottom - monitor->top;
  SetWindowPos(hwnd, nullptr, monitor->left + width / 2, monitor->top, width / 2, height - 40,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// The relay thread carries the session, so its failed start is the caller's;
// the list of the device's users is only missing without its thread. Both
// are session threads: the end of a sign-in waits for them too.
bool start_threads(SessionWindow& w) {
  // The session threads capture copies and never the SessionWindow, which lives on the window
  // thread's stack and may be gone while they still run.
  if (!start_session_thread("remote-users", [id = w.start.device_id, c = w.start.client, s = w.session] {
        device_users_thread(id, c, s);
      }))
    log::write(log::Level::Warn, "seja", "seja " + w.session_id + ": " + thread_start_error().message);
  if (!start_session_thread("remote-print-jobs", [id = w.session_id, ticket = w.ticket, c = w.start.client,
                                                  s = w.session]() mutable { print_jobs_thread(id, std::move(ticket), c, s); }))
    log::write(log::Level::Warn, "seja", "seja " + w.session_id + ": " + thread_start_error().message);
  ConnectionInputs in;
  in.client = w.start.client;
  in.viewer_path = w.viewer_path;
  in.ticket = w.ticket;
  in.session = w.session;
  in.quality = low_byte(w.start.quality);
  in.fps = w.fps;
  in.make_handler = &make_incoming_handler;
  const bool started =
      start_session_thread("remote-relay", [in = std::move(in)]() mutable { connection_thread(std::move(in)); });
  // The relay thread has its own copy; none stays here.
  wipe(w.ticket);
  return started;
}

// ---- the frame ----

ComPtr<ID2D1Bitmap1> cursor_bitmap(gfx::Renderer& r, const CursorImage& image) {
  // CreateBitmap reads height rows of width * 4 bytes, so the caller must make sure the pixels
  // reach that far; a 32 x 32 cursor needs 4096 bytes. take_cursor checks this before it keeps an
  // image.
  const D2D1_BITMAP_PROPERTIES1 props = D2D1::BitmapProperties1(
      D2D1_BITMAP_OPTIONS_NONE, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
  ComPtr<ID2D1Bitmap1> bitmap;
  if (FAILED(r.context->CreateBitmap(D2D1::SizeU(image.width, image.height), image.pixels.data(), image.width * 4,
                                     &props, &bitmap)))
    return nullptr;
  return bitmap;
}

// The customer's cursor as a bitmap, made again when a new image arrived. Its
// pixels stay, so a renderer made anew can make the bitmap again.
void take_cursor(SessionWindow& w, gfx::Renderer& r) {
  CursorImage image;
  {
    // The image is moved out under the lock and the bitmap made after it, so a thread that
    // delivers the next cursor doesn't wait for the graphics device.
    std::lock_guard lock(w.session->cursor_image.lock);
    if (w.session->cursor_image.value.pixels.empty()) return;
    image = std::move(w.session->cursor_image.value);
    // A moved-from image keeps its width and height; the reset leaves the slot plainly empty,
    // which is what the test above looks for on the next frame.
    w.session->cursor_image.value = {};
  }
  // Widened to size_t before multiplying, so large dimensions can't wrap in 32 bits and slip past
  // the check. A refused image leaves the earlier cursor in use.
  if (image.width == 0 || image.height == 0 || image.pixels.size() < std::size_t{image.width} * image.height * 4) return;
  ComPtr<ID2D1Bitmap1> bitmap = cursor_bitmap(r, image);
  if (!bitmap) return;
  w.cursor = std::move(bitmap);
  w.cursor_meta = std::move(image);
}

void draw_cursor(SessionWindow& w, gfx::Renderer& r, const session::PictureLayout& layout, PictureSize size,
                 SteadyInstant now) {
  if (!w.cursor || size.width == 0 || size.height == 0) return;
  CursorPos pos;
  {
    std::lock_guard lock(w.session->cursor_position.lock);
    pos = w.session->cursor_position.value;
  }
  if (pos.x == session::cursor_hidden_x) return;
  // From the customer's screen to window pixels: a 1920 wide picture drawn 960 wide gives sx =
  // 0.5, so position 400 with the picture's left edge at 100 lands on 300.
  const float sx = layout.width / static_cast<float>(size.width), sy = layout.height / static_cast<float>(size.height);
  const float x = pos.x * sx + layout.left, y = pos.y * sy + layout.top;
  const float s = r.dpi / 96.0f;
  const auto& in = w.window.ui().input;
  if (in.pointer_x >= 0) {
    // The kit's pointer is in DIPs and the layout in pixels. At 144 dpi s is 1.5, and the radius
    // of 24 below becomes 36 pixels.
    const float px = in.pointer_x * s, py = in.pointer_y * s;
    // The local pointer stands for the customer's while it is near or moving.
    if (std::hypot(px - x, py - y) <= 24 * s || now - w.pointer_moved < 1000ms) return;
  }
  // The position names the hotspot, not the corner, so the image starts up and to the left of it
  // by the scaled hotspot: 10 at sx = 0.5 moves it 5 pixels.
  const float left = x - w.cursor_meta.hotspot_x * sx, top = y - w.cursor_meta.hotspot_y * sy;
  // The frame draws in DIPs; the picture's geometry is in pixels.
  const D2D1_RECT_F dest = D2D1::RectF(left / s, top / s, (left + w.cursor_meta.width * sx) / s,
                                       (top + w.cursor_meta.height * sy) / s);
  r.context->DrawBitmap(w.cursor.Get(), dest, 1.0f, D2D1_INTERPOLATION_MODE_LINEAR);
}

StatsSummary stats_summary(const std::deque<StatsRecord>& ring) {
  StatsSummary out;
  out.records = ring.size();
  // Before the first second has passed there is nothing to average; the zeros go back with records
  // = 0 and the division is skipped.
  if (ring.empty()) return out;
  for (const StatsRecord& r : ring) {
    out.received += r.received;
    out.decoded += r.decoded;
    out.presented += r.presented;
    out.mbits += r.mbits;
  }
  const double n = static_cast<double>(ring.size());
  out.received /= n;
  out.decoded /= n;
  out.presented /= n;
  out.mbits /= n;
  return out;
}

BarsInput bars_input(SessionWindow& w) {
  BarsInput in{w.start, w.session, w.session_id, w.status_line, w.hwnd, w.microphone};
  // Reads the picture back from the graphics device only when called, so frames that need no copy
  // don't pay for one. The lambda refers to the SessionWindow and must not be kept beyond it.
  in.read_picture = [&w]() -> std::optional<BgrxPicture> {
    gfx::Renderer& r = w.window.ui().renderer;
    return read_back_picture(w.pipeline, r.device.Get(), r.immediate.Get());
  };
  in.picture_width = w.pipeline.picture_width;
  in.picture_height = w.pipeline.picture_height;
  in.stats = stats_summary(w.stats);
  FileTools tools = file_tools();
  in.choose_files = std::move(tools.choose);
  // Without the tool in.run_agent stays unset. Otherwise client and device are bound here, so the
  // bars supply just the command, its arguments and the time limit.
  if (tools.run_agent)
    in.run_agent = [run = std::move(tools.run_agent), client = w.start.client, device = w.start.device_id](
                       std::string_view command, nlohmann::json args, std::int64_t timeout_seconds) {
      return run(client, device, command, std::move(args), timeout_seconds);
    };
  return in;
}

// Returns whether this frame showed a new picture.
bool frame(SessionWindow& w, kit::WindowState& ws, SteadyInstant now) {
  kit::Ui& ui = w.window.ui();
  gfx::Renderer& r = ui.renderer;
  kit::take_frame_input(ui, ws);
  w.frame_at = now;
  // Comes before everything that uses the device. When recovery has given the renderer a new
  // device, the generation check below sees the difference and moves the pipeline over to it.
  if (ui.renderer.lost && !gfx::recover(ui.renderer)) {
    // Without a device there is nothing to show: the session ends instead of retrying every pass.
    log::write(log::Level::Warn, "seja", "seja " + w.session_id + ": izris ni mogoč, okno se zapira");
    w.render_failed = true;
    return false;
  }
  if (w.pipeline.device_generation != r.device_generation) {
    // The picture, its texture and the cursor belonged to the lost device.
    if (!follow_renderer(*w.session, w.pipeline, r)) {
      log::write(log::Level::Warn, "seja", "seja " + w.session_id + ": izris ni mogoč, okno se zapira");
      w.render_failed = true;
      return false;
    }
    w.cursor = w.cursor_meta.pixels.empty() ? nullptr : cursor_bitmap(r, w.cursor_meta);
  }
  // Clamped before the cast: a height of -1 would otherwise turn into 4294967295.
  gfx::resize(r, static_cast<std::uint32_t>(std::max(ws.client_size.w, 0)),
              static_cast<std::uint32_t>(std::max(ws.client_size.h, 0)), ws.dpi);
  // draw_cursor hides the customer's cursor for a second after this time, so only a real change of
  // position may renew it.
  if (ui.input.pointer_x != w.last_pointer_x || ui.input.pointer_y != w.last_pointer_y) {
    w.pointer_moved = now;
    w.last_pointer_x = ui.input.pointer_x;
    w.last_pointer_y = ui.input.pointer_y;
  }
  if (std::find(ui.input.keys.begin(), ui.input.keys.end(), std::uint32_t{VK_F11}) != ui.input.keys.end()) {
    w.bars.toggle_full_screen_next = true;
    w.bars.spanning = false;
  }

  // The picture: size, the waiting decoded picture and the tiles.
  const bool new_picture = apply_picture_changes(*w.session, w.pipeline, r.device.Get(), r.immediate.Get());
  const PictureSize size{w.pipeline.picture_width, w.pipeline.picture_height};
  write_locked(w.geometry->size, size);

  session::LayoutInput in;
  in.client_width = static_cast<float>(r.width);
  in.client_height = static_cast<float>(r.height);
  in.dpi = r.dpi;
  in.full_screen = w.bars.full_screen.has_value();
  in.toolbar_folded = w.bars.folded;
  in.toolbar_shown = toolbar_shown(w.bars, ui);
  in.pane_open = side_pane_open(w.bars.panes);
  in.mode = w.bars.mode;
  in.picture_width = size.width;
  in.picture_height = size.height;
  const float s = r.dpi / 96.0f;
  // Scaled to pixels like the rest of the layout input. A negative value means no pointer over the
  // window and is passed on as exactly -1.
  in.pointer_x = ui.input.pointer_x >= 0 ? ui.input.pointer_x * s : -1;
  in.pointer_y = ui.input.pointer_y >= 0 ? ui.input.pointer_y * s : -1;
  const session::PictureLayout layout = session::lay_out_picture(in);
  // The window procedure shares this geometry through its HookState, so the rectangle and the
  // limits are published under their locks as soon as this frame's layout is known.
  write_locked(w.geometry->rect, PictureRect{layout.left, layout.top, layout.width, layout.height});
  write_locked(w.geometry->limits, InputLimits{layout.input_top, layout.input_right, layout.input_bottom});

  // The picture goes straight into the back buffer, under everything else;
  // only the bars beside it are cleared, less the rows the caption and the
  // band paint over.
  const bool picture_shown = w.pipeline.picture && size.width != 0;
  // Without a picture the rectangle is empty, so clear_around has no picture area to leave out.
  const DrawRect picture_rect =
      picture_shown ? DrawRect{layout.left, layout.top, layout.width, layout.height} : DrawRect{0, 0, 0, 0};
  (void)clear_around(w.pipeline, r, picture_rect, 0x090F1C, opaque_top_rows(w.bars, ui));
  // At one to one, point sampling keeps every pixel sharp; at other scales linear sampling smooths
  // the picture.
  if (picture_shown)
    (void)draw_picture(w.pipeline, r, picture_rect, layout.one_to_one ? Sampler::Point : Sampler::Linear);

  kit::begin_frame(ui);
  gfx::begin_draw(r);
  r.context->SetTransform(D2D1::Matrix3x2F::Identity());
  take_cursor(w, r);
  if (w.pipeline.picture_width != 0) draw_cursor(w, r, layout, size, now);

  // Only a menu or dialog keeps the pointer from the customer; a pane's input
  // box takes the keys alone, and a click on the picture hands them back.
  const bool overlay = w.bars.menu.has_value() || w.bars.dialog.has_value();
  write_locked(*w.overlay, overlay);
  w.session->local_ui_keyboard.store(overlay || (side_pane_open(w.bars.panes) && pane_has_keyboard(ui)));

  if (w.pipeline.picture_width == 0 && !w.session->customer_ended.load())
    draw_waiting_card(ui, *w.session, layout.area_top / s, std::chrono::duration<double>(now - w.loop_start).count(),
                      w.animations);
  // The request is carried out before draw_side_pane, so the pane appears or goes in this same
  // frame.
  if (w.bars.panes.terminal_toggle_next) {
    w.bars.panes.terminal_toggle_next = false;
    toggle_terminal_pane(w.bars.panes, ui, *w.session);
  }
  draw_side_pane(w.bars.panes, ui, *w.session, band_pinned(w.bars) ? session::toolbar_band_dips : 0.0f);
  draw_camera_pane(w.bars.panes, ui, *w.session, band_pinned(w.bars));
  const BarsInput bars_in = bars_input(w);
  if (draw_bars(w.bars, ui, bars_in)) w.close_requested = true;
  // Reads and clears the request in one step, so each one is served once and a request set at that
  // moment by another thread isn't overwritten.
  if (w.session->copy_screenshot_request.exchange(false)) copy_picture(ui, bars_in);
  clipboard_frame_step(w.session, w.hwnd, w.start.device_id, w.start.client);
  run_test_step(w.test, ui, w.hooks, w.loop_start, w.pipeline.picture_width, now);

  kit::draw_toasts(ui);
  kit::end_frame(ui);
  // Asks for another pass right after this one; run_loop clears the mark before it calls frame, so
  // it survives until then.
  if (ui.repaint) kit::mark_dirty(ui);
  (void)gfx::end_draw(r);
  // Placed between the end of drawing and the presenting, while the finished frame is still in the
  // back buffer.
  save_remote_shot(w.test, r, w.hooks, new_picture, w.pipeline.picture_width, w.loop_start, now);
  gfx::present_at_once(r);
  // Counts only frames with a new picture, so redrawing the bars or the pointer doesn't raise the
  // presented rate.
  if (new_picture) w.session->pictures_presented.fetch_add(1);
  return new_picture;
}

// ---- statistics ----

std::string one_decimal(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}
std::string no_decimals(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

void update_statistics(SessionWindow& w, SteadyInstant now) {
  // Called after every frame but acts once at least a second has passed, and divides by the real
  // interval: 66 pictures in 1.1 s make 60 a second. A minimized window draws no frames, so its
  // first sample after being restored spans that whole time.
  const double dt = std::chrono::duration<double>(now - w.stats_at).count();
  if (dt < 1.0) return;
  w.stats_at = now;
  SessionShared& s = *w.session;
  const std::uint64_t received = s.pictures_received.load(), decoded = s.pictures_handled.load(),
                      presented = s.pictures_presented.load(), bytes = s.bytes_received.load();
  const double received_rate = (received - w.received_then) / dt, decoded_rate = (decoded - w.decoded_then) / dt,
               presented_rate = (presented - w.presented_then) / dt, kbytes = (bytes - w.bytes_then) / dt / 1024;
  // From kilobytes to megabits: 2560 kB/s * 8 / 1024 = 20 Mbit/s.
  const double mbits = 8 * kbytes / 1024;
  {
    std::lock_guard lock(s.quality.lock);
    add_quality_sample(s.quality.value, s, dt, presented - w.sampling.presented_then, true);
  }
  w.sampling.last = now;
  // w.sampling is kept apart from the counters below because send_quality_report passes it on when
  // the session closes, together with the time of closing.
  w.sampling.presented_then = presented;
  w.received_then = received;
  w.decoded_then = decoded;
  w.presented_then = presented;
  w.bytes_then = bytes;
  w.stats.push_back({received_rate, decoded_rate, presented_rate, mbits});
  if (w.stats.size() > stats_ring_size) w.stats.pop_front();
  w.status_line = no_decimals(presented_rate) + " sl./s · " + one_decimal(mbits) + " Mbit/s";
  // Zero stands for no measurement or a lost one, so the round trip is left out of the line
  // instead of being shown as 0 ms.
  if (const std::uint64_t rtt = s.last_rtt_ms.load(); rtt != 0) w.status_line += " · " + std::to_string(rtt) + " ms do strežnika";
  log::event("rate recv " + one_decimal(received_rate) + " decoded " + one_decimal(decoded_rate) + " presented " +
             one_decimal(presented_rate) + " kB/s " + no_decimals(kbytes) + " tearing " +
             (w.window.ui().renderer.tearing ? "true" : "false"));
  // The status line changed after the frame was drawn, so one more frame is needed to show it.
  kit::mark_dirty(w.window.ui());
}

bool should_end(SessionWindow& w, SteadyInstant now) {
  const kit::WindowState* ws = kit::window_state(w.hwnd);
  if (!ws || ws->close_requested || w.close_requested || w.render_failed) return true;
  SessionShared& s = *w.session;
  // With a log-off or restart under way a dropped connection ends the window, and close_window
  // then starts the reconnect. With reconnect_kind 0 a drop alone keeps the window open.
  if (s.reconnect_kind.load() != 0 && (s.customer_ended.load() || !s.connected.load())) return true;
  if (w.seconds_limit && now - w.loop_start >= std::chrono::seconds(*w.seconds_limit)) return true;
  if (!same_signin(w.start.generation)) return true;
  // A session the customer has ended stays open while its window is visible, and closes by itself
  // once that window is minimized.
  if (IsIconic(w.hwnd) && s.customer_ended.load()) return true;
  return false;
}

// ---- the loop ----

// A lost device waits for the next shown frame to be made anew; the slot's
// own limits hold meanwhile.
void drain_pictures(SessionWindow& w) {
  gfx::Renderer& r = w.window.ui().renderer;
  if (r.lost || w.pipeline.device_generation != r.device_generation) return;
  (void)apply_picture_changes(*w.session, w.pipeline, r.device.Get(), r.immediate.Get());
}

// Without a working render event the loop could only spin or miss pictures:
// the session ends instead.
void log_no_render_event(const SessionWindow& w) {
  log::write(log::Level::Warn, "seja", "seja " + w.session_id + ": čakanje na sliko ni mogoče, okno se zapira");
}

void run_loop(SessionWindow& w) {
  // The render event resets itself when a wait succeeds, so the wait at the bottom of the loop
  // uses the signal up. This flag carries it into the next pass, where the test of the event would
  // find nothing and the picture would wait for the next periodic frame.
  bool woke_on_event = false;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // Looked up again on every pass, because the messages just dispatched may have taken the
    // window's state away.
    kit::WindowState* ws = kit::window_state(w.hwnd);
    SteadyInstant now = SteadyClock::now();
    if (!ws || should_end(w, now)) return;
    if (IsIconic(w.hwnd)) {
      // Nothing is drawn, but the pictures still go to the texture: the slot
      // must not fill up behind a window nobody looks at.
      drain_pictures(w);
      // A signal used up by this wait needs no flag: the next pass drains the pictures in any
      // case.
      if (MsgWaitForMultipleObjectsEx(1, &w.render_event, 250, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_FAILED)
        return log_no_render_event(w);
      continue;
    }
    const bool animating = w.animations && w.pipeline.picture_width == 0;
    const bool signalled = WaitForSingleObject(w.render_event, 0) == WAIT_OBJECT_0;
    // The periodic frames count from the last frame drawn, so an idle window
    // draws twice a second and otherwise sleeps.
    const bool clock_due = now - w.frame_at >= (animating ? std::chrono::milliseconds(animating_wait) : idle_frame);
    if (woke_on_event || signalled || ws->dirty || clock_due) {
      woke_on_event = false;
      // Cleared before the frame and not after it: frame and update_statistics set the mark again
      // when they want another pass, and a later reset would lose that.
      ws->dirty = false;
      frame(w, *ws, now);
      update_statistics(w, SteadyClock::now());
      run_input_test(w.test, w.hwnd, *w.session, *w.geometry, w.pipeline.picture_width, w.loop_start, SteadyClock::now());
      continue;
    }
    const DWORD wait = static_cast<DWORD>((animating ? animating_wait : idle_wait).count());
    // MWMO_INPUTAVAILABLE makes the wait return also for input that was already seen but is still
    // in the queue; without it the loop could sleep on top of waiting messages.
    const DWORD got = MsgWaitForMultipleObjectsEx(1, &w.render_event, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (got == WAIT_FAILED) return log_no_render_event(w);
    woke_on_event = got == WAIT_OBJECT_0;
  }
}

// ---- closing ----

void send_quality_report(SessionWindow& w) {
  if (!api::has_permission(w.start.client, "devices.connect") || !api::has_permission(w.start.client, "devices.view"))
    return;
  nlohmann::json report;
  {
    // The report is built under the lock, the request sent after it, so no thread waits for the
    // quality figures during a network call.
    std::lock_guard lock(w.session->quality.lock);
    report = session_stats_json(w.sampling, *w.session, w.session_id, w.session->quality.value, SteadyClock::now());
  }
  Result<std::string> path = api::id_path("/api/devices/{id}/quality", w.start.device_id);
  // A path that can't be built becomes a failed result, so both failures end in the same log line.
  api::ApiResult sent = path ? api::request(w.start.client, "POST", *path, report) : api::ApiResult(path.error());
  if (!sent) log::write(log::Level::Info, "seja", "Meritev seje ni shranjena: " + sent.error().message);
}

void close_window(SessionWindow& w) {
  SessionShared& s = *w.session;
  // Comes first, while the connection thread can still send: the customer's machine must not be
  // left with keys held down.
  release_all_keys(s);
  if (s.terminal_open.load()) queue_message(s, session::encode_message(0x94, {}));
  RemoveClipboardFormatListener(w.hwnd);
  // Leaves the connection thread 50 ms for what was just queued, before window_closed is set
  // below.
  Sleep(50);
  // From here neither close_sessions nor the keyboard hook can find the window, and the registry's
  // reference to the session is gone.
  unregister_session_window(w.hwnd);
  remove_open_session(w.hwnd);
  set_session_window(s, nullptr);  // from here on no thread posts to it
  s.window_closed.store(true);
  fwd::close_all(*s.forwards);
  w.microphone.reset();  // waits for the capture thread
  // Destroying the window deactivates it: the keys were released above already.
  if (kit::WindowState* state = kit::window_state(w.hwnd)) state->hook = nullptr;
  // The cursor and the pipeline were made from the device of this window's renderer, so they are
  // released before the window closes.
  w.cursor.Reset();
  w.pipeline = {};
  w.window.close();
  // The server's requests come after the window is gone, so no window waits
  // on them without pumping.
  end_session(w.guard, s.customer_ended.load() ? "ClosedOnDevice" : "ClosedByTechnician");
  // Runs after end_session, so the old session is ended before a new one is asked for, and not at
  // all once the sign-in has changed. The thread gets its own copy of the start data because it
  // outlives this window.
  if (const std::uint8_t kind = s.reconnect_kind.load(); kind != 0 && same_signin(w.start.generation)) {
    const Status started = start_detached("remote-reconnect", [st = w.start, kind] {
      reconnect_after_restart_thread(st.device_id, st.device_name, st.client, st.quality, st.fps, st.generation, kind);
    });
    if (!started)
      log::write(log::Level::Warn, "seja", "seja " + w.session_id + ": ponovna povezava ni mogoča: " +
                                               started.error().message);
  }
  send_quality_report(w);
}

}  // namespace

void run_session_window(SessionStart& start, SessionEndGuard& guard) {
  // Declared before the window record and so destroyed after it: the record holds COM pointers
  // that must be released while the apartment still exists.
  const ComApartment com;
  SessionWindow w{start, guard};
  const nlohmann::json* viewer = json_field(start.description, "viewer");
  // These pointers lead into start.description, so the values are copied out before the ticket in
  // there is wiped.
  const std::string* session_id = json_field_string(start.description, "sessionId");
  const std::string* viewer_path = viewer ? json_field_string(*viewer, "path") : nullptr;
  const std::string* ticket = viewer ? json_field_string(*viewer, "ticket") : nullptr;
  if (!session_id || !viewer_path || !ticket) return;
  w.session_id = *session_id;
  w.viewer_path = *viewer_path;
  w.ticket = *ticket;
  // The ticket lives on only in the relay thread's copy.
  wipe(start.description["viewer"]["ticket"].get_ref<std::string&>());
  // The path comes from the server and is checked before a window opens or a thread uses it.
  if (!net::is_request_path(w.viewer_path)) {
    log::write(log::Level::Warn, "seja", "seja " + w.session_id + ": strežnik je poslal neveljavno pot povezave");
    return;
  }

  kit::WindowOptions options;
  options.title = start.device_name + " — Velostran Vuvi";
  options.min_size = {760, 400};
  options.size = {1280, 800};
  options.resizable = true;
  options.own_frame = true;
  auto opened = kit::UiWindow::open(options, kit::palette_dark);
  if (!opened) return;
  w.window = std::move(opened).value();
  w.hwnd = w.window.hwnd();
  w.hooks = read_session_test_hooks();
  if (w.hooks.place) place_for_test(w.hwnd);  // the frame resizes the swap chain to it
  auto pipeline = create_video_pipeline(w.window.ui().renderer.device.Get());
  if (!pipeline) {
    w.window.close();
    return;
  }
  w.pipeline = std::move(pipeline).value();
  // Auto-reset and unsignalled at first: several signals before a wait count as one, so a burst of
  // pictures leads to one frame.
  OwnedHandle render_event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!render_event) {
    log_no_render_event(w);  // the guard ends the session
    w.window.close();
    return;
  }
  w.render_event = render_event.get();  // the session owns it; the window holds the session
  w.session = new_session_state(std::move(render_event), w.hooks.input);
  set_session_window(*w.session, w.hwnd);

  register_session_window(w.hwnd, w.session);
  add_open_session({start.device_name, w.hwnd, SteadyClock::now(), start.device_id});
  start_keyboard_hook();
  AddClipboardFormatListener(w.hwnd);
  // Set before the window is shown. The hook holds its own shared references to the overlay flag,
  // the geometry and the session, until close_window removes it.
  if (kit::WindowState* state = kit::window_state(w.hwnd)) {
    HookState hook{w.overlay, w.geometry, w.session};
    state->hook = [hook](HWND h, UINT m, WPARAM wp, LPARAM lp) mutable { return session_window_proc(hook, h, m, wp, lp); };
  }
  kit::show_window(w.hwnd);
  w.fps = low_byte(w.hooks.fps.value_or(start.fps));
  w.bars.quality = low_byte(start.quality);
  w.bars.frame_rate = w.fps;
  const bool threads_started = start_threads(w);
  if (!threads_started)
    log::write(log::Level::Error, "seja", "seja " + w.session_id + ": povezave ni mogoče začeti: " +
                                              thread_start_error().message);

  BOOL animations = TRUE;
  // A failed query counts as animations on. When the user has turned them off, the waiting card is
  // redrawn at the idle pace.
  if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animations, 0)) animations = TRUE;
  w.animations = animations != FALSE;
  // All clocks start together. Left at zero, stats_at would make the first sample span the clock's
  // whole past, and the test times would count as long over.
  w.loop_start = w.stats_at = w.sampling.last = w.pointer_moved = w.frame_at = SteadyClock::now();
  w.seconds_limit = w.hooks.seconds;
  w.test.steps = test_steps(w.hooks);
  if (!w.test.steps.empty())
    w.window.ui().script_hook = [&w](kit::Ui& dialog, kit::ScriptPhase phase) {
      if (phase == kit::ScriptPhase::AfterBody)
        run_dialog_test_step(w.test, dialog, w.hooks, w.loop_start, w.pipeline.picture_width);
    };

  // close_sessions posts WM_CLOSE only to registered windows. A sign-in that ended before this
  // window was registered is caught by the generation check instead.
  if (threads_started && same_signin(start.generation)) run_loop(w);
  // Runs even when the loop was never entered, since the registry entries, the clipboard listener
  // and the threads already started need the same ending.
  close_window(w);
}

}  // namespace vv::remote
