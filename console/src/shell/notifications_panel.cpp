/*
 * Draws the notification list over the page and keeps the page from reacting to a pointer that is
 * over it. The three public functions share one rectangle, worked out afresh from the window size,
 * so the area shielded is the area drawn. A frame has to hide the pointer before the page is
 * drawn, give it back afterwards and only then draw the panel; otherwise either the page takes the
 * panel's clicks or the panel's own buttons get none. Nothing is kept here between frames: whether
 * the panel is open and what it lists live in the shell state.
 */
#include "shell/notifications_panel.h"

#include <algorithm>

#include "base/json_fields.h"
#include "gfx/renderer.h"
#include "gfx/text.h"
#include "kit/widgets.h"
#include "shell/periphery_flows.h"
#include "present/time_text.h"

namespace vv::shell {
namespace {

// The left and top edges count as inside, the right and bottom ones do not, so two touching
// rectangles never both claim a point.
bool inside(const gfx::Rect& r, float x, float y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

// The right edge stays 20 from the window's: at a width of 1380 the panel runs from 932 to 1360.
// From a window height of 600 on, its height stays at 520.
gfx::Rect panel_rect(const kit::Ui& ui) {
  const float W = kit::window_width_dips(ui), H = kit::window_height_dips(ui);
  return {W - 448, 100, 428, std::min(H - 80, 520.0f)};
}

}  // namespace

// An empty result means that nothing was changed, either because the panel is closed or because
// the pointer is elsewhere.
std::optional<HiddenPointer> hide_pointer_under_panel(const ShellState& s, kit::Ui& ui) {
  kit::FrameInput& in = ui.input;
  if (!s.notifications_open || !inside(panel_rect(ui), in.pointer_x, in.pointer_y)) return std::nullopt;
  // Filled by position, so the order must match the fields of HiddenPointer; two swapped values of
  // the same type would still compile.
  HiddenPointer h{in.pointer_x, in.pointer_y, in.wheel_x,   in.wheel_y,     in.press_x,
                  in.press_y,   in.pressed,   in.released, in.double_click, in.right_click};
  // At -1 the pointer fails the hit test of anything at non-negative coordinates, so the page
  // shows no hover either.
  in.pointer_x = in.pointer_y = in.press_x = in.press_y = -1;
  in.wheel_x = in.wheel_y = 0;
  in.pressed = in.released = in.double_click = in.right_click = false;
  return h;
}

void give_pointer_back(kit::Ui& ui, const std::optional<HiddenPointer>& hidden) {
  if (!hidden) return;
  kit::FrameInput& in = ui.input;
  in.pointer_x = hidden->x;
  in.pointer_y = hidden->y;
  in.wheel_x = hidden->wheel_x;
  in.wheel_y = hidden->wheel_y;
  in.press_x = hidden->press_x;
  in.press_y = hidden->press_y;
  in.pressed = hidden->pressed;
  in.released = hidden->released;
  in.double_click = hidden->double_click;
  in.right_click = hidden->right_click;
}

void draw_notifications_panel(ShellState& s, kit::Ui& ui, std::optional<gfx::Rect> bell) {
  if (!s.notifications_open) return;
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& pal = ui.palette;
  const gfx::Rect panel = panel_rect(ui);
  const float x = panel.x, h = panel.h;
  // A press outside the panel and the bell closes it; the bell toggles by itself.
  if (ui.input.pressed && !inside(panel, ui.input.pointer_x, ui.input.pointer_y) &&
      !(bell && inside(*bell, ui.input.pointer_x, ui.input.pointer_y))) {
    // The page has already seen this press, because hide_pointer_under_panel leaves a pointer
    // outside the panel alone: one click both closes the panel and works on the page.
    s.notifications_open = false;
    return;
  }
  gfx::draw_shadow(r, panel, 18, 30, 8, 0.35f);  // a softer corner than the card's 14
  kit::panel(ui, panel, 14);
  gfx::stroke_rounded_rect(r, panel, 14, pal.border);
  gfx::draw_text(r, "Obvestila", gfx::Rect{x + 18, 114, 100, 26}, gfx::TextStyle{15, 600, 0}, pal.text, gfx::align_left);
  const gfx::TextStyle label{12.5f, 400, 0};
  const gfx::Rect read_rect{x + 148, 110, 180, 32}, del_rect{x + 334, 110, 84, 32};
  const std::uint64_t read_id = kit::widget_id("n.read"), del_id = kit::widget_id("n.del");
  const bool read_clicked = kit::interact(ui, read_id, read_rect);
  kit::register_focus(ui, read_id);
  std::uint32_t colour = kit::button_surface(ui, read_id, read_rect, kit::ButtonStyle::Subtle, true);
  gfx::draw_text(r, "Označi vse kot prebrano", read_rect, label, colour, gfx::align_center);
  const bool del_clicked = kit::interact(ui, del_id, del_rect);
  kit::register_focus(ui, del_id);
  colour = kit::button_surface(ui, del_id, del_rect, kit::ButtonStyle::Subtle, true);
  gfx::draw_text(r, "Izbriši vse", del_rect, label, colour, gfx::align_center);
  // Clicks are acted on before the loop below starts, so a handler that changes the list does not
  // do so while it is being walked.
  if (read_clicked)
    mark_all_notifications_read(ui, s.dialog, s.notifications, s.unread_notifications, s.client, s.window);
  if (del_clicked) delete_all_notifications(ui, s.dialog, s.notifications, s.unread_notifications, s.client, s.window);

  // The list, cut at the panel's bottom; no scrolling.
  const gfx::Rect clip{x, 150, 428, std::max(0.0f, h + 96 - 150)};
  // Ends at h + 96, which is 4 above the panel's bottom edge at h + 100.
  gfx::push_clip(r, clip);
  float line = 150;
  for (const nlohmann::json& n : s.notifications) {
    if (line > h + 100) break;
    const std::string* severity = json_field_string(n, "severity");
    const std::uint32_t dot = severity && *severity == "Warning"    ? pal.warning
                              : severity && *severity == "Critical" ? pal.danger
                                                                    : pal.accent_text;
    gfx::fill_rounded_rect(r, gfx::Rect{x + 18, line + 5, 8, 8}, 4, dot);
    // Anything but a boolean true counts as unread. The contains test has to come first, since
    // operator[] on a const object must not be given a missing key.
    const bool read = n.is_object() && n.contains("read") && n["read"].is_boolean() && n["read"].get<bool>();
    const std::uint32_t ink = read ? pal.text_muted : pal.text;
    if (const std::string* title = json_field_string(n, "title"))
      gfx::draw_text(r, *title, gfx::Rect{x + 34, line, 378, 18}, gfx::TextStyle{13, 600, 0}, ink, gfx::align_left);
    // Height taken by the message; it stays 0 without one, so the time moves up under the title.
    float m = 0;
    if (const std::string* message = json_field_string(n, "message")) {
      // The message has a box of 372 x 80; a longer one is cut there.
      gfx::push_clip(r, gfx::Rect{x + 34, line + 20, 372, 80});
      // Capped like the clip, so a long text cannot push the next entry further down than the part
      // of it that shows.
      m = std::min(80.0f, gfx::draw_paragraph(r, *message, x + 34, line + 20, 372, gfx::TextStyle{13, 400, 0}, ink, 0));
      gfx::pop_clip(r);
    }
    const nlohmann::json created = n.is_object() && n.contains("createdAt") ? n["createdAt"] : nlohmann::json();
    gfx::draw_text(r, present::relative_time_text(created), gfx::Rect{x + 34, line + m + 22, 200, 16},
                   gfx::TextStyle{12, 400, 0}, pal.text_muted, gfx::align_left);
    // A message 34 high puts the time at line + 56 and the next entry at line + 82; an entry takes
    // at most 128.
    line += m + 48;
  }
  gfx::pop_clip(r);
}

}  // namespace vv::shell
