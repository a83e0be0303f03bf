// The live view: "Zapri", the caption of what the computer's screen is doing,
// and the latest picture scaled into the page while it is fresh.
#include <algorithm>

#include "gfx/renderer.h"
#include "gfx/text.h"
#include "kit/widgets.h"
#include "installations/page_parts.h"
#include "windows_installations/live_screen.h"

namespace vv::installations {

namespace wi = windows_installations;

void draw_live_view(PageState& s, kit::Ui& ui, const gfx::Rect& page, const api::Client& client) {
  const gfx::Rect c{page.x + 16, page.y + 16, std::max(page.w - 32, 0.0f), std::max(page.h - 32, 0.0f)};
  if (kit::styled_button(ui, "win-install.screen.close", {c.x + c.w - 88, c.y, 88, 36}, "Zapri", kit::ButtonStyle::Normal,
                         button_style, true)) {
    wi::close_live_screen(s.live);
    ui.repaint = true;
    return;
  }
  wi::LiveScreen& live = s.live;
  const wi::Clock::time_point now = wi::Clock::now();
  wi::poll_live_screen(live, client, ui.renderer.window, now);
  const bool fresh = wi::live_picture_fresh(live, now);
  const std::string_view caption =
      wi::live_caption({fresh, live.from_windows, live.rebooting, live.failed, live.had_picture});
  gfx::draw_text(ui.renderer, caption, {c.x, c.y, std::max(c.w - 96, 0.0f), 36}, gfx::TextStyle{14, 600, 0},
                 ui.palette.text, gfx::align_left);
  if (!fresh) return;
  const gfx::Image& picture = *live.picture;
  const float scale = std::min((c.h - 44) / static_cast<float>(picture.height), c.w / static_cast<float>(picture.width));
  if (scale <= 0) return;
  // A timer's dry frame that takes a new picture draws it; one that does not leaves the window alone.
  gfx::note_shown(ui.renderer, &live.picture_serial, sizeof live.picture_serial);
  if (ui.renderer.dry) return;
  ID2D1Bitmap* bitmap = wi::live_screen_bitmap(live, ui.renderer);
  if (!bitmap) return;
  const float w = picture.width * scale, h = picture.height * scale;
  const float x = c.x + (c.w - w) / 2, y = c.y + 44;
  ui.renderer.context->DrawBitmap(bitmap, D2D1::RectF(x, y, x + w, y + h), 1.0f, D2D1_INTERPOLATION_MODE_LINEAR);
}

}  // namespace vv::installations
