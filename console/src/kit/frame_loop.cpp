// The per-window frame loop and the frame bracket: input hand-over, frame
// clock, tooltip, cursor, Tab focus and activation, the accessibility
// snapshot, and the test screenshot hooks.
//
// Sections: context; frame bracket; the loop.
#include <atomic>
#include <algorithm>

#include "a11y/snapshot.h"
#include "base/utf.h"
#include "gfx/text.h"
#include "hooks/test_hooks.h"
#include "kit/cursor.h"
#include "kit/frame_logic.h"
#include "kit/ui.h"
#include "log/log.h"

namespace vv::kit {
namespace {

constexpr std::uint32_t max_screenshots = 2000;
std::atomic<std::uint32_t> g_shots{0};

void draw_tooltip(Ui& ui) {
  gfx::Renderer& r = ui.renderer;
  const gfx::TextStyle style{12.0f, 400, 0};
  std::optional<float> width;
  // The huge layout size keeps the text on one line. Without a layout or metrics the width stays
  // unset, and tooltip_box uses its padding of 22 alone.
  if (const auto layout = gfx::text_layout(r, ui.tooltip->text, style, 20000, 20000, gfx::align_left, false)) {
    DWRITE_TEXT_METRICS m{};
    if (SUCCEEDED(layout->GetMetrics(&m))) width = m.widthIncludingTrailingWhitespace;
  }
  const gfx::Rect box = tooltip_box(ui.tooltip->x, ui.tooltip->y, width, window_width_dips(ui), window_height_dips(ui));
  gfx::draw_shadow(r, box, 8, 14, 4, ui.palette.shadow_alpha * 0.8f);
  gfx::fill_rounded_rect(r, box, 8, ui.palette.surface_raised);
  // This outline goes straight to the Direct2D context rather than through a gfx helper, so it
  // must skip dry frames itself.
  if (!r.dry) {
    gfx::set_brush(r, ui.palette.border);
    r.context->DrawRoundedRectangle(
        D2D1::RoundedRect(D2D1::RectF(box.x + 1, box.y + 1, box.x + box.w - 1, box.y + 25), 7, 7), r.brush.Get(), 1);
  }
  gfx::draw_text(r, ui.tooltip->text, box, style, ui.palette.text, gfx::align_center);
}

void publish_nodes(Ui& ui) {
  std::vector<a11y::WidgetAt> widgets;
  widgets.reserve(ui.widgets.size());
  for (const WidgetRect& w : ui.widgets) widgets.push_back(a11y::WidgetAt{w.id, w.rect});
  std::vector<a11y::TextAt> texts;
  texts.reserve(ui.renderer.texts.size());
  // Holds pointers into renderer.texts, so the nodes have to be built before begin_frame clears
  // that list.
  for (const gfx::RecordedText& t : ui.renderer.texts) texts.push_back(a11y::TextAt{&t.text, t.rect});
  a11y::publish(a11y::Snapshot{ui.renderer.window, ui.focus, ui.renderer.dpi, a11y::build_nodes(widgets, texts)});
}

void take_screenshot(Ui& ui) {
  const auto test = hooks::test_hooks();
  const std::optional<std::wstring>& shot = ui.renderer.composition_window ? test->shot_login : test->shot;
  // A path with a lone surrogate half is no Unicode string: nothing is saved or counted.
  if (!shot || widen(narrow(*shot)) != *shot) return;
  const std::wstring& path = *shot;
  // fetch_add returns the count before adding, so exactly 2000 attempts pass; one that fails to
  // save still counts.
  if (g_shots.fetch_add(1) >= max_screenshots) return;
  const Status saved = gfx::save_png(ui.renderer, path);
  if (!saved) log::event("shot failed: " + saved.error().message);
}

}  // namespace

// ---- context ----

Ui new_ui(gfx::Renderer renderer, const Palette& palette) {
  Ui ui;
  ui.renderer = std::move(renderer);
  ui.palette = palette;
  ui.last_frame = std::chrono::steady_clock::now();
  const auto test = hooks::test_hooks();
  ui.screenshot_mode = test->shot || test->shot_login;
  // If the system setting cannot be read, animations stay on. Screenshot mode turns them off
  // below, so a dialog, for one, is drawn fully open at once.
  BOOL animations = TRUE;
  if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animations, 0)) animations = TRUE;
  ui.animations_on = !ui.screenshot_mode && animations;
  return ui;
}

// Pixels to DIPs: 1440 pixels at 144 dpi are 960.
float window_width_dips(const Ui& ui) { return static_cast<float>(ui.renderer.width) * 96.0f / ui.renderer.dpi; }
float window_height_dips(const Ui& ui) { return static_cast<float>(ui.renderer.height) * 96.0f / ui.renderer.dpi; }

void mark_dirty(Ui& ui) {
  if (WindowState* s = window_state(ui.renderer.window)) s->dirty = true;
}

// ---- frame bracket ----

void begin_frame(Ui& ui) {
  const auto now = std::chrono::steady_clock::now();
  ui.frame_ms = frame_ms_from(std::chrono::duration<double>(now - ui.last_frame).count());
  ui.last_frame = now;
  // Drops only values at rest, at or beyond 0 or 1, and only once the map is large; those still
  // moving stay.
  if (ui.animations.size() > 4096)
    std::erase_if(ui.animations, [](const auto& e) { return !(e.second > 0.0f && e.second < 1.0f); });
  // Kept so that end_frame can tell whether the hovered widget changed.
  ui.hover_prev = ui.hover;
  ui.hover = 0;
  ui.cursor_hand = ui.cursor_resize = ui.repaint = ui.press_taken = false;
  ui.tooltip.reset();
  ui.widgets.clear();
  ui.focus_order.clear();
  ui.keyboard_owner = 0;
  ui.renderer.texts.clear();
  if (a11y::requested()) ui.renderer.record_on = true;
  // Has to follow the resets above, which would otherwise wipe the repaint request made here.
  if (const auto id = a11y::take_pending_invoke(ui.renderer.window)) {
    ui.pending_activation = *id;
    ui.repaint = true;
  }
}

void end_frame(Ui& ui) {
  // Drawn after the whole frame body, so it lies on top.
  if (ui.tooltip) draw_tooltip(ui);

  set_frame_cursor(ui.cursor_resize ? FrameCursor::ResizeWE : ui.cursor_hand ? FrameCursor::Hand : FrameCursor::Arrow);

  bool tab = false;
  // Runs here because the focus order is complete only once the widgets have run. They were drawn
  // with the old focus, so the window is marked for another frame.
  if (!ui.focus_order.empty()) {
    if (const auto t = find_tab(ui.input.keys)) {
      tab = true;
      const bool shift = *t == TabShift::Yes || (*t == TabShift::Unknown && GetKeyState(VK_SHIFT) < 0);
      ui.focus = next_focus(ui.focus_order, ui.focus, shift);
      ui.focus_visible = true;
      ui.caret = caret_end;
      ui.select_all = false;
      mark_dirty(ui);
    }
  }
  // Left out after a Tab, so one frame does not both move the focus and press the widget it
  // reached.
  if (!tab && wants_activation(ui.focus_order, ui.focus, ui.keyboard_owner, ui.focus_visible, ui.input.keys,
                               ui.input.chars)) {
    ui.pending_activation = ui.focus;
    mark_dirty(ui);
  }

  // Follows the Tab step, so the snapshot carries the new focus.
  if (ui.renderer.record_on) publish_nodes(ui);

  // Cleared after the widgets ran, so they could still see which one was held when the button came
  // up.
  if (ui.input.released) ui.active = 0;
  if (ui.input.pressed) {
    ui.focus_visible = false;
    if (!ui.press_taken) {
      ui.focus = 0;
      // Releasing the capture and sending a caption press lets Windows move the window as if its
      // title bar were held.
      if (ui.drag_on_empty_press) {
        ReleaseCapture();
        SendMessageW(ui.renderer.window, WM_NCLBUTTONDOWN, HTCAPTION, 0);
      }
    }
  }
  if (ui.hover != ui.hover_prev) mark_dirty(ui);
}

// ---- the loop ----

void take_frame_input(Ui& ui, WindowState& s) {
  const std::size_t take = keys_for_frame(s.keys);
  std::vector<std::uint32_t> keys(s.keys.begin(), s.keys.begin() + static_cast<std::ptrdiff_t>(take));
  s.keys.erase(s.keys.begin(), s.keys.begin() + static_cast<std::ptrdiff_t>(take));
  if (!s.keys.empty()) s.dirty = true;  // the keys after a Tab get the next frame
  ui.input = FrameInput{std::move(s.chars), std::move(keys), s.pointer_x, s.pointer_y, s.wheel_y,
                        s.wheel_x, s.down, s.pressed, s.released, s.double_click, s.right_click,
                        s.press_x, s.press_y};
  // A moved-from container has no promised content, so it is emptied explicitly.
  s.chars.clear();
  s.wheel_x = s.wheel_y = 0;
  // These report single events and last one frame; s.down is a state and stays.
  s.pressed = s.released = s.double_click = s.right_click = false;
  // The frame just filled keeps the real position for its release; from the next one the pointer
  // counts as outside, at -1.
  if (s.left_after_release) {
    s.pointer_x = s.pointer_y = -1;
    s.left_after_release = false;
    s.dirty = true;
  }
}

void run_window(Ui& ui, void* data, FrameCallback frame) {
  const HWND window = ui.renderer.window;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    WindowState* s = window_state(window);
    if (!s || s->close_requested) return;
    // The queue was just emptied, so waiting here sleeps until a new message comes instead of
    // spinning.
    if (IsIconic(window) || (!s->dirty && !s->tick)) {
      WaitMessage();
      continue;
    }
    const bool dry = !s->dirty;
    // Cleared before the frame runs, so a mark made during it survives and brings the next one.
    s->dirty = s->tick = false;
    take_frame_input(ui, *s);

    // A lost device is made anew; when that fails too the window waits for its next repaint.
    if (ui.renderer.lost && !gfx::recover(ui.renderer)) continue;
    gfx::resize(ui.renderer, static_cast<std::uint32_t>(std::max(s->client_size.w, 0)),
                static_cast<std::uint32_t>(std::max(s->client_size.h, 0)), s->dpi);
    if (dry) {
      // A timer tick: what depends on time is brought up to date, and the
      // window is drawn only when that changed what it shows.
      if (!gfx::begin_dry_frame(ui.renderer)) {
        // Without a dry frame it is unknown whether the picture changed, so a full one is drawn
        // instead.
        s->dirty = true;
        continue;
      }
      begin_frame(ui);
      const bool keep = frame(data, ui);
      draw_toasts(ui);
      end_frame(ui);
      const bool changed = gfx::end_dry_frame(ui.renderer);
      if (!keep) return;
      if (changed || ui.repaint)
        if (WindowState* again = window_state(window)) again->dirty = true;
      continue;
    }
    begin_frame(ui);
    gfx::begin_draw(ui.renderer);
    const bool keep = frame(data, ui);
    draw_toasts(ui);
    end_frame(ui);
    gfx::end_draw(ui.renderer);
    // Taken once drawing has ended and before the picture is presented.
    if (ui.screenshot_mode) take_screenshot(ui);
    gfx::present(ui.renderer);
    // Checked after present, so the last frame still reaches the screen.
    if (!keep) return;
    if (ui.repaint)
      if (WindowState* again = window_state(window)) again->dirty = true;
  }
}

}  // namespace vv::kit
