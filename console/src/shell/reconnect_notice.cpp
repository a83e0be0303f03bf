/*
 * Draws the reconnection text as a panel with a dot at the lower left of the area, and nothing
 * when there is no text.
 */
#include "shell/reconnect_notice.h"

#include <algorithm>

#include "gfx/text.h"
#include "kit/widgets.h"
#include "remote/session_open.h"

namespace vv::shell {
namespace {

constexpr float notice_h = 36, notice_margin = 16, notice_max_w = 640;

}  // namespace

void draw_reconnect_notice(kit::Ui& ui, const gfx::Rect& area) {
  const std::optional<std::string> text = remote::reconnect_notice();
  if (!text || text->empty()) return;
  const gfx::TextStyle style{12.5f, 400, 0};
  const float text_w = gfx::measure_text_width(ui.renderer, *text, style);
  // The 44 covers the dot and paddings: a 300 wide text gives 344. An area 200 wide caps the box
  // at 168, and one under 32 gives 0, never a negative width.
  const float w = std::min(text_w + 44, std::min(notice_max_w, std::max(area.w - 2 * notice_margin, 0.0f)));
  const gfx::Rect box{area.x + notice_margin, area.y + area.h - notice_margin - notice_h, w, notice_h};
  kit::panel(ui, box, 10);
  gfx::fill_dot(ui.renderer, box.x + 18, box.y + notice_h / 2, ui.palette.accent);
  gfx::draw_text(ui.renderer, *text, {box.x + 30, box.y, std::max(w - 40, 0.0f), notice_h}, style, ui.palette.text,
                 gfx::align_left);
}

}  // namespace vv::shell
