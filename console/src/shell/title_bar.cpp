// The caption strip and the tools row of the main window.
#include "shell/title_bar.h"

#include <algorithm>
#include <cstdio>

#include "base/unicode_case.h"
#include "gfx/row_cache.h"
#include "gfx/text.h"
#include "kit/colour_math.h"
#include "kit/widget_draw.h"
#include "kit/widgets.h"
#include "remote/session_registry.h"
#include "shell/sidebar.h"

namespace vv::shell {
namespace {

// Sizes in this file are in DIPs, the unit of window_width_dips, and are measured from the
// window's top-left corner.
constexpr float caption_button_width = 46;
constexpr float caption_button_height = 32;
constexpr std::uint32_t close_hover = 0xFFC42B1C;
constexpr float pill_top = 62, pill_height = 26;
constexpr float search_max_width = 518;
// A session pill needs its left edge at least this far right of the sidebar. The search field
// starts 25 right of the sidebar and ends 8 before the leftmost pill, so a pill at the limit still
// leaves it 335 - 8 - 25 = 302.
constexpr float pills_stop_beyond_sidebar = 335;

std::string glyph(char32_t cp) {
  std::string out;
  append_utf8(out, cp);
  return out;
}

// Whether the icon font is installed; without it (as under Wine) the caption
// glyphs are drawn as lines, so the window still shows its buttons.
bool icon_font_installed(gfx::Renderer& r) {
  // Looked up once, on the first call, and kept for the life of the process: a font installed
  // later shows only after a restart.
  static const bool installed = [&r] {
    gfx::ComPtr<IDWriteFontCollection> fonts;
    if (!r.dwrite || FAILED(r.dwrite->GetSystemFontCollection(&fonts, FALSE))) return false;
    // Family 2 holds the icon font's candidate names; the glyph styles below pick the same family
    // with the 2 as their last value.
    const gfx::FamilyCandidates& icons = gfx::font_families[2];
    for (std::uint8_t i = 0; i < icons.count; ++i) {
      UINT32 index = 0;
      BOOL exists = FALSE;
      // FindFamilyName also succeeds for a family that is not there and reports that through
      // `exists`, so both have to be tested.
      if (SUCCEEDED(fonts->FindFamilyName(std::wstring(icons.names[i]).c_str(), &index, &exists)) && exists)
        return true;
    }
    return false;
  }();
  return installed;
}

// Draws the shape that belongs to `icon` within 5 either side of the button's centre. The code
// points must match those caption_step passes; an unlisted one comes out as the minimize bar.
void caption_lines(gfx::Renderer& r, const gfx::Rect& button, char32_t icon, std::uint32_t colour) {
  const float cx = button.x + button.w / 2, cy = button.y + button.h / 2, e = 5;
  const auto line = [&](float x0, float y0, float x1, float y1) { gfx::draw_line(r, x0, y0, x1, y1, 1, colour); };
  switch (icon) {
    case 0xE8BB:  // close
      line(cx - e, cy - e, cx + e, cy + e);
      line(cx - e, cy + e, cx + e, cy - e);
      break;
    case 0xE922:  // maximize
      // A stroke 1 wide straddles its path, so the path is inset by 0.5: the outer edges land
      // exactly on cx - 5 and cx + 5.
      gfx::stroke_rounded_rect_width(r, {cx - e + 0.5f, cy - e + 0.5f, 2 * e - 1, 2 * e - 1}, 0, 1, colour);
      break;
    case 0xE923:  // restore
      // The front window is a 7 by 7 square at the lower left. The three lines after it add the
      // left stub, top and right side of the one behind, shifted by 2 up and to the right.
      gfx::stroke_rounded_rect_width(r, {cx - e + 0.5f, cy - e + 2.5f, 2 * e - 3, 2 * e - 3}, 0, 1, colour);
      line(cx - e + 2.5f, cy - e + 2.5f, cx - e + 2.5f, cy - e + 0.5f);
      line(cx - e + 2.5f, cy - e + 0.5f, cx + e - 0.5f, cy - e + 0.5f);
      line(cx + e - 0.5f, cy - e + 0.5f, cx + e - 0.5f, cy + e - 2.5f);
      break;
    default:  // minimize
      line(cx - e, cy + 0.5f, cx + e, cy + 0.5f);
      break;
  }
}

// A caption button: hover background without a fade.
bool caption_button(kit::Ui& ui, int i, char32_t icon, float w) {
  // `i` counts from the right edge: in a window 1000 wide, button 0 covers 954 to 1000, button 1
  // 908 to 954 and button 2 862 to 908.
  const gfx::Rect rect{w - caption_button_width * static_cast<float>(i + 1), 0, caption_button_width,
                       caption_button_height};
  const std::uint64_t id = kit::widget_id("wb" + std::to_string(i));
  const bool clicked = kit::interact(ui, id, rect);
  // Button 0 is the close button: it alone turns red under the pointer, and its glyph white to
  // stay readable on it.
  if (ui.hover == id) gfx::fill_rect(ui.renderer, rect, i == 0 ? close_hover : ui.palette.control);
  const std::uint32_t colour = ui.hover == id && i == 0 ? 0xFFFFFFFF : ui.palette.text;
  gfx::draw_text(ui.renderer, glyph(icon), rect, {10, 400, 2}, colour, gfx::align_center);
  if (!icon_font_installed(ui.renderer)) caption_lines(ui.renderer, rect, icon, colour);
  return clicked;
}

float text_width(kit::Ui& ui, std::string_view text, const gfx::TextStyle& style) {
  return gfx::measure_text_width(ui.renderer, text, style);
}

// `text_w` is the measured width of `text`. The pill adds 34 to it: 24 on the left for the dot and
// its margins, 10 on the right. Callers repeat the 34 in their own layout and hit rectangles, so
// it has to change in all of them together.
void pill(kit::Ui& ui, float x, float text_w, std::uint32_t fill, std::uint32_t dot, std::string_view text,
          const gfx::TextStyle& style, std::uint32_t colour) {
  gfx::fill_rounded_rect(ui.renderer, {x, pill_top, text_w + 34, pill_height}, 13, fill);
  kit::fill_ellipse(ui.renderer, x + 14, pill_top + 13, 4, 4, dot);
  // The text box is 4 wider than measured, which leaves slack for a text that comes out slightly
  // wider when drawn.
  gfx::draw_text(ui.renderer, text, {x + 24, pill_top, text_w + 4, pill_height}, style, colour, gfx::align_left);
}

void bell(ShellState& s, kit::Ui& ui, float w) {
  const gfx::Rect rect = bell_rect(ui);
  const std::uint64_t id = kit::widget_id("bell");
  // A join request waiting for this technician's answer keeps the panel shut.
  if (!std::holds_alternative<pages::dialog::JoinAnswer>(s.dialog.current)) {
    kit::register_focus(ui, id);
    if (kit::interact(ui, id, rect)) s.notifications_open = !s.notifications_open;
  }
  const kit::Palette& p = ui.palette;
  // The open panel keeps the bell lit without the pointer. The upper bound keeps the blend weight
  // from passing 1.
  const float v = std::min(kit::animate(ui, id, ui.hover_prev == id || s.notifications_open, 110), 1.0f);
  gfx::fill_rounded_rect(ui.renderer, rect, 10, kit::blend(p.control_rest, p.control, v));
  gfx::stroke_rounded_rect(ui.renderer, {rect.x + 1.5f, rect.y + 1.5f, rect.w - 3, rect.h - 3}, 9, p.border);
  kit::focus_ring(ui, id, rect, 10);
  gfx::draw_text(ui.renderer, glyph(0xEA8F), rect, {16, 400, 2}, p.text_muted, gfx::align_center);
  // The badge is a circle 17 across whose right edge, w - 37 + 17 = w - 20, lines up with the
  // bell's own right edge.
  if (s.unread_notifications > 0) {
    kit::fill_ellipse(ui.renderer, w - 37 + 8.5f, 59 + 8.5f, 8.5f, 8.5f, p.danger);
    gfx::draw_text(ui.renderer, std::to_string(s.unread_notifications), {w - 37, 59, 17, 17}, {10, 700, 0},
                   0xFFFFFFFF, gfx::align_center);
  }
}

// Returns the hub pill's left edge.
float hub_pill(ShellState& s, kit::Ui& ui, float w) {
  // Relaxed order is enough because nothing else is read on the strength of this byte. Without a
  // realtime object the status counts as 0, which shows as connecting in the warning colour.
  const std::uint8_t status = s.realtime ? s.realtime->status.load(std::memory_order_relaxed) : 0;
  const std::string_view text = hub_pill_text(status);
  const gfx::TextStyle style{12, 400, 0};
  const float t = text_width(ui, text, style);
  const kit::Palette& p = ui.palette;
  const std::uint32_t dot = status == 1 ? p.success : status == 2 ? p.danger : p.warning;
  // The pill is t + 34 wide, so its right edge is at w - 66, which leaves a gap of 8 to the bell
  // at w - 58.
  const float x = w - 100 - t;
  pill(ui, x, t, p.surface_raised, dot, text, style, p.text_muted);
  return x;
}

// Right to left from `right`; returns the leftmost edge drawn (or `right` + 8 with none).
float session_pills(ShellState& s, kit::Ui& ui, float right, float side, Clock::time_point now) {
  const gfx::TextStyle style{12, 600, 0};
  // The caller passes the hub pill's left edge less 8; adding it back makes the search field end 8
  // before the hub pill when no session pill is drawn.
  float left_edge = right + 8;
  for (const remote::OpenSession& session : remote::open_sessions()) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - session.opened).count();
    const std::string text = session_pill_text(session.device_name, elapsed);
    const float t = text_width(ui, text, style);
    const float x = right - (34 + t);
    // The first pill that does not fit ends the row, even if a later session has a shorter name,
    // so the pills shown are an unbroken run from the start of the registry's order.
    if (x < side + pills_stop_beyond_sidebar) break;
    // The id comes from the window handle, not the position, so hover and click state stay with a
    // session when others open or close and its pill moves.
    const std::uint64_t id = kit::widget_id("pill" + std::to_string(reinterpret_cast<std::uintptr_t>(session.window)));
    if (kit::interact(ui, id, {x, pill_top, t + 34, pill_height})) SetForegroundWindow(session.window);
    pill(ui, x, t, ui.palette.accent_soft, ui.palette.accent_text, text, style, ui.palette.text);
    left_edge = x;
    right = x - 8;
  }
  return left_edge;
}

void search_field(ShellState& s, kit::Ui& ui, float side, float left_of_pills) {
  const float x = side + 25;
  // With the sidebar at 240 and the pills at 900 there is room for 900 - 8 - 265 = 627, cut to
  // 518. Too little room gives 0, and the field is then neither drawn, clickable nor in the focus
  // order.
  const float width = std::clamp(left_of_pills - 8 - x, 0.0f, search_max_width);
  if (width <= 0) return;
  const gfx::Rect rect{x, 56, width, 40};
  const std::uint64_t id = kit::widget_id("palette");
  kit::register_focus(ui, id);
  // The field takes no typing itself; it is a button that opens the palette.
  if (kit::interact(ui, id, rect)) open_palette(ui, s.palette);
  const kit::Palette& p = ui.palette;
  const float v = std::min(kit::animate(ui, id, ui.hover_prev == id, 110), 1.0f);
  gfx::fill_rounded_rect(ui.renderer, rect, 10, p.surface);
  gfx::stroke_rounded_rect(ui.renderer, {x + 1.5f, 57.5f, width - 3, 37}, 9, kit::blend(p.border, p.border_strong, v));
  kit::focus_ring(ui, id, rect, 10);
  gfx::draw_text(ui.renderer, glyph(0xE721), {x + 14, 56, 16, 40}, {14, 400, 2}, p.text_muted, gfx::align_left);
  // The text box ends at x + width - 62, which is 8 before the shortcut cap drawn below.
  gfx::draw_text(ui.renderer, "Poveži se na napravo, ID ali stranko …", {x + 38, 56, std::max(width - 100, 0.0f), 40},
                 {13, 400, 0}, p.text_muted, gfx::align_left);
  const gfx::Rect cap{x + width - 54, 66, 42, 20};
  // Holds only for a width over 92; in a narrower field the cap would run into the icon.
  if (cap.x > x + 38) {
    gfx::fill_rounded_rect(ui.renderer, cap, 5, p.surface_raised);
    gfx::stroke_rounded_rect(ui.renderer, {cap.x + 0.5f, cap.y + 0.5f, cap.w - 1, cap.h - 1}, 4, p.border);
    gfx::draw_text(ui.renderer, "Ctrl K", cap, {10.5f, 400, 0}, p.text_muted, gfx::align_center);
  }
}

}  // namespace

gfx::Rect bell_rect(const kit::Ui& ui) { return gfx::Rect{kit::window_width_dips(ui) - 58, 57, 38, 38}; }

std::string_view hub_pill_text(std::uint8_t status) {
  switch (status) {
    case 1: return "V živo";
    case 2: return "Brez povezave";
    default: return "Povezujem …";
  }
}

std::string session_pill_text(std::string_view label, std::int64_t elapsed_seconds) {
  const std::int64_t e = std::max<std::int64_t>(elapsed_seconds, 0);
  char time[32];
  // Minutes are not folded into hours: 3725 s gives "62:05". The largest 64-bit value needs 18
  // digits of minutes, which still fits the buffer.
  std::snprintf(time, sizeof time, "%02lld:%02lld", static_cast<long long>(e / 60), static_cast<long long>(e % 60));
  return std::string(label) + "  " + time;
}

bool caption_step(ShellState& s, kit::Ui& ui) {
  const float w = kit::window_width_dips(ui), h = kit::window_height_dips(ui);
  const float side = current_sidebar_width(s, ui);
  gfx::Renderer& r = ui.renderer;
  // One cached bitmap while it looks the same (see the sidebar).
  gfx::begin_block(r, {0, 0, w, h});
  // Reaching past the right and bottom edges, so only the top-left corner shows round.
  gfx::fill_rounded_rect(r, {side, 40, w - side + 20, h - 40 + 20}, 18, ui.palette.bg2);
  gfx::stroke_rounded_rect(r, {side + 0.5f, 40.5f, w - side + 20, h - 40 + 20}, 17.5f, ui.palette.border);
  if (s.sidebar_drag.active || over_width_handle(s, ui, ui.input.pointer_x, ui.input.pointer_y))
    gfx::fill_rect(r, {side, 54, 2, std::max(h - 20 - 54, 0.0f)}, ui.palette.accent);
  // In this mode no caption buttons are drawn, so the step cannot ask to close. The block has to
  // be ended on this path too.
  if (s.mica) {
    gfx::end_row(r);
    return true;
  }
  const bool close = caption_button(ui, 0, 0xE8BB, w);
  // Read once per frame, so the glyph shown and the command given on a click agree.
  const bool zoomed = s.window && IsZoomed(s.window);
  const bool zoom = caption_button(ui, 1, zoomed ? 0xE923 : 0xE922, w);
  const bool minimise = caption_button(ui, 2, 0xE921, w);
  // The block is ended before any click is acted on, because ShowWindow can call the window
  // procedure before it returns.
  gfx::end_row(r);
  if (close) return false;
  if (zoom && s.window) ShowWindow(s.window, zoomed ? SW_RESTORE : SW_MAXIMIZE);
  if (minimise && s.window) ShowWindow(s.window, SW_MINIMIZE);
  return true;
}

// Lays the row out from right to left: each piece returns its left edge, which bounds the next,
// and the search field takes what is left. The calls therefore cannot be reordered.
void tools_step(ShellState& s, kit::Ui& ui, Clock::time_point now) {
  const float w = kit::window_width_dips(ui);
  const float side = current_sidebar_width(s, ui);
  gfx::begin_block(ui.renderer, {0, 0, w, kit::window_height_dips(ui)});
  bell(s, ui, w);
  const float hub_x = hub_pill(s, ui, w);
  const float left = session_pills(s, ui, hub_x - 8, side, now);
  search_field(s, ui, side, left);
  gfx::end_row(ui.renderer);
}

}  // namespace vv::shell
