// The server's health card of the monitoring page.
#include "fleet/health_card.h"

#include <algorithm>
#include <utility>

#include "base/json_fields.h"
#include "base/worker.h"
#include "gfx/text.h"
#include "kit/widget_draw.h"
#include "kit/widgets.h"
#include "pages/list_loading.h"
#include "present/device_state.h"
#include "fleet/dashboard_model.h"

namespace vv::fleet {
namespace {

using json = nlohmann::json;

constexpr gfx::TextStyle body_text = pages::page_body_text;

// The server's health above the monitoring page's lists: its version, the
// detail line and one row per component. Returns the card's bottom.
float draw_health_card(pages::PageFrame& f, HealthCardState& state, float top, const gfx::Rect& visible) {
  if (std::optional<api::ApiResult> reply = state.health_fetch.take())
    if (*reply) state.health_reply = std::move(*reply).value();
  static const json none;
  const json& health = state.health_reply ? *state.health_reply : none;
  const json* components = json_field_array(health, "components");
  const float n = components ? static_cast<float>(components->size()) : 0;
  const float w = f.right - f.left;
  const gfx::Rect card{f.left, top + 5, w, 25 * n + 97};
  if (card.y > visible.y + visible.h || card.y + card.h < visible.y) return card.y + card.h;
  kit::Ui& ui = f.ui;
  kit::panel(ui, card, 16);
  gfx::stroke_rounded_rect(ui.renderer, {card.x + 0.5f, card.y + 0.5f, card.w - 1, card.h - 1}, 15.5f, ui.palette.border);
  gfx::draw_text(ui.renderer, "Strežnik " + json_field_text(health, "serverVersion"), {card.x + 21, card.y + 16, w - 40, 24},
                 {15, 600, 0}, ui.palette.text, gfx::align_left);
  gfx::draw_text(ui.renderer, server_health_line(health), {card.x + 21, card.y + 46, w - 40, 18}, {12, 400, 0},
                 ui.palette.text_muted, gfx::align_left);
  if (!components) return card.y + card.h;
  float row = card.y + 80;
  for (const json& c : *components) {
    if (row > visible.y + visible.h) break;
    if (row + 25 >= visible.y) {
      kit::fill_ellipse(ui.renderer, card.x + 25, row + 11, 4, 4, present::state_colour(ui.palette, json_field_text(c, "status")));
      gfx::draw_text(ui.renderer, component_caption(c), {card.x + 38, row, 220, 22}, {13, 600, 0}, ui.palette.text,
                     gfx::align_left);
      gfx::draw_text(ui.renderer, json_field_text(c, "detail"), {card.x + 258, row, std::max(w - 280, 0.0f), 22}, body_text,
                     ui.palette.text, gfx::align_left);
    }
    row += 25;
  }
  return card.y + card.h;
}

}  // namespace

pages::PageHooks monitoring_page_hooks(HealthCardState& state) {
  pages::PageHooks h;
  h.side_fetches = [&state](HWND window, const api::Client& client) {
    state.health_fetch.drop();
    (void)start_request(state.health_fetch, window,
                        [c = client]() mutable { return pages::fetch_system_health_thread(std::move(c)); });
  };
  h.lead_card = [&state](pages::PageFrame& f, float top, const gfx::Rect& visible) {
    return draw_health_card(f, state, top, visible);
  };
  return h;
}

}  // namespace vv::fleet
