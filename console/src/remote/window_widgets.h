#pragma once
// A text button of a given style, as the session window and the recording
// player draw theirs: focusable and clickable only while enabled.
#include <string_view>

#include "gfx/text.h"
#include "kit/widget_id.h"
#include "kit/widgets.h"

namespace vv::remote {

inline bool styled_button(kit::Ui& ui, std::string_view id_text, const gfx::Rect& rect, std::string_view label,
                          kit::ButtonStyle style, bool enabled) {
  const std::uint64_t id = kit::widget_id(id_text);
  bool clicked = false;
  if (enabled) {
    kit::register_focus(ui, id);
    clicked = kit::interact(ui, id, rect);
  }
  const std::uint32_t colour = kit::button_surface(ui, id, rect, style, enabled);
  gfx::draw_text(ui.renderer, label, rect, gfx::TextStyle{13, 600, 0}, colour, gfx::align_center);
  return clicked;
}

}  // namespace vv::remote
