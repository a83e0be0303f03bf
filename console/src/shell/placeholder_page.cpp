/*
 * Draws the entry's label large and a muted notice below it, at fixed offsets in the area.
 */
#include "shell/placeholder_page.h"

#include "gfx/text.h"

namespace vv::shell {

void draw_placeholder_page(kit::Ui& ui, const gfx::Rect& area, std::string_view label) {
  // 24 at each side: 800 wide leaves 752.
  const float w = area.w - 48;
  gfx::draw_text(ui.renderer, label, {area.x + 24, area.y + 24, w, 40}, {30, 700, 1}, ui.palette.text,
                 gfx::align_left);
  gfx::draw_text(ui.renderer, "Ta stran v konzoli še ni pripravljena.", {area.x + 24, area.y + 72, w, 20},
                 {13, 400, 0}, ui.palette.text_muted, gfx::align_left);
}

}  // namespace vv::shell
