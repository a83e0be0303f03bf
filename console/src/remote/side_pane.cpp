// The chat and terminal pane at the window's right edge, and the camera box.
#include "remote/side_pane.h"

#include <windows.h>

#include <algorithm>
#include <mutex>

#include "base/utf.h"
#include "gfx/image.h"
#include "gfx/text.h"
#include "kit/widget_id.h"
#include "kit/widgets.h"
#include "remote/incoming_messages.h"
#include "session/pane_text.h"

namespace vv::remote {
namespace {

constexpr std::uint64_t chat_box_id = kit::widget_id("r.chatbox");
constexpr std::uint64_t term_box_id = kit::widget_id("r.termbox");
constexpr float bubble_wrap = 250, bubble_max = 270, line_gap = 6, header_h = 16;
// A camera picture is a small preview: its sides stay within a screen's.
constexpr std::uint32_t camera_max_side = 4096;

void draw_layout(gfx::Renderer& r, IDWriteTextLayout* layout, float x, float y, std::uint32_t colour) {
  gfx::set_brush(r, colour);
  r.context->DrawTextLayout(D2D1::Point2F(x, y), layout, r.brush.Get());
}

// Newest at the bottom, drawn upwards until a line would reach above the top.
void draw_chat(kit::Ui& ui, SessionShared& s, const gfx::Rect& area) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& pal = ui.palette;
  std::vector<ChatLine> lines;
  {
    std::lock_guard lock(s.chat.lock);
    // More than fit the pane are never drawn.
    const std::size_t keep = std::min<std::size_t>(s.chat.value.size(), 200);
    lines.assign(s.chat.value.end() - static_cast<std::ptrdiff_t>(keep), s.chat.value.end());
  }
  float bottom = area.y + area.h;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    auto layout = gfx::text_layout(r, it->text, {13, 400, 0}, bubble_wrap, 10000, gfx::align_left, true);
    if (!layout) continue;
    DWRITE_TEXT_METRICS m{};
    layout->GetMetrics(&m);
    const float bw = std::min(m.widthIncludingTrailingWhitespace + 20, bubble_max), bh = m.height + 14;
    const float top = bottom - bh - header_h;
    if (top < area.y) break;
    const float x = it->mine ? area.x + area.w - bw : area.x;
    gfx::draw_text(r, session::chat_header(it->mine, it->time), {area.x, top, area.w, header_h}, {11, 400, 0},
                   pal.text_muted, it->mine ? gfx::align_right : gfx::align_left);
    gfx::fill_rounded_rect(r, {x, top + header_h, bw, bh}, 10, it->mine ? pal.accent : pal.surface_raised);
    draw_layout(r, layout.Get(), x + 10, top + header_h + 7, it->mine ? pal.on_accent : pal.text);
    bottom = top - line_gap;
  }
}

void draw_terminal(kit::Ui& ui, SessionShared& s, const gfx::Rect& area) {
  gfx::Renderer& r = ui.renderer;
  std::string shown;
  {
    std::lock_guard lock(s.terminal_text.lock);
    shown = session::text_tail(s.terminal_text.value, session::terminal_shown_bytes);
  }
  auto layout = gfx::text_layout(r, shown, {13, 400, 3}, 310, 100000, gfx::align_left, true);
  if (!layout) return;
  DWRITE_TEXT_METRICS m{};
  layout->GetMetrics(&m);
  // Taller than the area: its end touches the input box.
  const float y = m.height <= area.h ? area.y : area.y + area.h - m.height;
  draw_layout(r, layout.Get(), area.x, y, ui.palette.text);
}

void send_entry(PaneState& p, SessionShared& s) {
  if (p.chat_open) {
    if (session::is_blank(p.chat_input)) return;
    append_chat_line(s, ChatLine{p.chat_input, true, local_time_text()});
    queue_message(s, session::encode_message(session::kind_byte(session::SessionMessageKind::ChatOut), p.chat_input));
    p.chat_input.clear();
    return;
  }
  if (session::is_blank(p.terminal_input)) return;
  {
    std::lock_guard lock(s.terminal_text.lock);
    s.terminal_text.value += "PS> " + p.terminal_input + "\n";
    trim_terminal_text(s.terminal_text.value);
  }
  queue_message(
      s, session::encode_message(session::kind_byte(session::SessionMessageKind::TerminalLine), p.terminal_input));
  p.terminal_input.clear();
}

// The camera slot: an image becomes the picture (an undecodable one leaves
// the previous), a text replaces the picture.
void take_camera(PaneState& p, kit::Ui& ui, SessionShared& s) {
  std::optional<CameraSlot> slot;
  {
    std::lock_guard lock(s.camera.lock);
    slot = std::move(s.camera.value);
    s.camera.value.reset();
  }
  if (!slot) return;
  if (slot->kind == 0) {
    p.camera_text = to_valid_utf8(slot->bytes);
    p.camera_bitmap.Reset();
    return;
  }
  auto image = gfx::decode_image(slot->bytes, camera_max_side);
  if (!image) return;
  auto bitmap = gfx::bitmap_from_bgrx(ui.renderer, image->width, image->height, image->pixels.data(), image->pixels.size());
  if (!bitmap) return;
  p.camera_bitmap = std::move(bitmap);
  p.camera_width = image->width;
  p.camera_height = image->height;
}

}  // namespace

bool side_pane_open(const PaneState& p) { return p.chat_open || p.terminal_open; }

bool pane_has_keyboard(const kit::Ui& ui) { return ui.focus == chat_box_id || ui.focus == term_box_id; }

std::string local_time_text() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  char text[8];
  std::snprintf(text, sizeof text, "%02u:%02u", static_cast<unsigned>(t.wHour) % 100, static_cast<unsigned>(t.wMinute) % 100);
  return text;
}

void toggle_chat_pane(PaneState& p, kit::Ui& ui) {
  p.chat_open = !p.chat_open;
  p.terminal_open = false;
  ui.focus = p.chat_open ? chat_box_id : 0;
}

void toggle_terminal_pane(PaneState& p, kit::Ui& ui, SessionShared& s) {
  if (!p.terminal_open && !s.terminal_open.load()) {
    s.terminal_open.store(true);
    {
      std::lock_guard lock(s.terminal_text.lock);
      s.terminal_text.value += "Odpiram ukazni poziv …\n";
      trim_terminal_text(s.terminal_text.value);
    }
    queue_message(s, session::encode_message(session::kind_byte(session::SessionMessageKind::TerminalOpen), {}));
  }
  p.terminal_open = !p.terminal_open;
  p.chat_open = false;
  ui.focus = p.terminal_open ? term_box_id : 0;
}

void draw_side_pane(PaneState& p, kit::Ui& ui, SessionShared& s, float top) {
  if (!side_pane_open(p)) return;
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& pal = ui.palette;
  const float w = kit::window_width_dips(ui), h = kit::window_height_dips(ui);
  const float left = w - side_pane_width;
  // A click on the picture gives the keys back to the customer.
  if (ui.input.pressed && ui.input.press_x >= 0 && ui.input.press_x < left && ui.input.press_y >= top &&
      pane_has_keyboard(ui))
    ui.focus = 0;
  gfx::fill_rect(r, {left, top, side_pane_width, h - top}, pal.surface);
  gfx::fill_rect(r, {left, top, 1, h - top}, pal.border);
  gfx::draw_text(r, p.chat_open ? "Klepet s stranko" : "Ukazni poziv", {left + 14, top + 8, 300, 26}, {14, 600, 0},
                 pal.text, gfx::align_left);
  const gfx::Rect content{left + 14, top + 40, side_pane_width - 28, std::max(h - 56 - (top + 40), 0.0f)};
  gfx::push_clip(r, content);
  if (p.chat_open) draw_chat(ui, s, content);
  else draw_terminal(ui, s, content);
  gfx::pop_clip(r);
  const gfx::Rect box{left + 10, h - 48, 320, 38};
  const bool entered = p.chat_open
      ? kit::text_input(ui, "r.chatbox", box, p.chat_input, "Sporočilo za stranko", false, 10, {13, 400, 0})
      : kit::text_input(ui, "r.termbox", box, p.terminal_input, "Ukaz in Enter", false, 10, {13, 400, 3});
  if (entered) send_entry(p, s);
}

void drop_camera(PaneState& p, SessionShared& s) {
  {
    std::lock_guard lock(s.camera.lock);
    s.camera.value.reset();
  }
  p.camera_bitmap.Reset();
  p.camera_width = p.camera_height = 0;
  p.camera_text.clear();
}

void draw_camera_pane(PaneState& p, kit::Ui& ui, SessionShared& s, bool band_pinned) {
  if (!s.camera_on.load()) return;
  take_camera(p, ui, s);
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& pal = ui.palette;
  const float w = kit::window_width_dips(ui);
  const float right = side_pane_open(p) ? w - side_pane_width - 12 : w - 12;
  const gfx::Rect box{right - 340, band_pinned ? 96.0f : 12.0f, 340, 285};
  gfx::fill_rounded_rect(r, box, 10, pal.surface);
  gfx::draw_text(r, "Kamera stranke", {box.x + 12, box.y + 6, 300, 20}, {13, 600, 0}, pal.text, gfx::align_left);
  if (p.camera_bitmap && p.camera_width && p.camera_height) {
    const float scale = std::min(320.0f / p.camera_width, 245.0f / p.camera_height);
    const float dw = p.camera_width * scale, dh = p.camera_height * scale;
    const float x = box.x + 10 + (320 - dw) / 2, y = box.y + 30 + (245 - dh) / 2;
    r.context->DrawBitmap(p.camera_bitmap.Get(), D2D1::RectF(x, y, x + dw, y + dh), 1.0f,
                          D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    return;
  }
  const std::string_view text = p.camera_text.empty() ? "Čakam, da stranka dovoli kamero …" : p.camera_text;
  gfx::push_clip(r, {box.x + 14, box.y + 120, 312, 60});
  gfx::draw_paragraph(r, text, box.x + 14, box.y + 120, 312, {13, 400, 0}, pal.text, 0);
  gfx::pop_clip(r);
}

}  // namespace vv::remote
