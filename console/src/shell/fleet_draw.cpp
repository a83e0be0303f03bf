/*
 * Draws a text button that reacts only when enabled, and narrows both drawing and input to a
 * rectangle for the lifetime of a scope object.
 */
#include "shell/fleet_draw.h"

#include "gfx/renderer.h"
#include "gfx/text.h"

namespace vv::shell {

bool styled_button(kit::Ui& ui, std::string_view id_text, const gfx::Rect& rect, std::string_view label,
                   kit::ButtonStyle style, const gfx::TextStyle& text_style, bool enabled) {
  const std::uint64_t id = kit::widget_id(id_text);
  bool clicked = false;
  // A disabled button is still drawn, but takes no focus and returns false.
  if (enabled) {
    kit::register_focus(ui, id);
    clicked = kit::interact(ui, id, rect);
  }
  const std::uint32_t colour = kit::button_surface(ui, id, rect, style, enabled);
  gfx::draw_text(ui.renderer, label, rect, text_style, colour, gfx::align_center);
  return clicked;
}

PageClip::PageClip(kit::Ui& ui, const gfx::Rect& rect) : ui_(ui), outer_(ui.clip) {
  if (ui.renderer.context) ui.renderer.context->PushAxisAlignedClip(gfx::to_d2d(rect), D2D1_ANTIALIAS_MODE_ALIASED);
  ui.clip = rect;
}

PageClip::~PageClip() {
  if (ui_.renderer.context) ui_.renderer.context->PopAxisAlignedClip();
  // The earlier clip comes back rather than none, so nested clips work when destroyed in reverse
  // order.
  ui_.clip = outer_;
}

}  // namespace vv::shell
