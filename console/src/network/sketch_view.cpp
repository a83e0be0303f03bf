// The sketch card: stored positions and edges scaled by the zoom and moved by
// the pan every frame; boxes picked, dimmed by the search, dragged over.
#include <windows.h>

#include <algorithm>
#include <array>

#include "base/json_fields.h"
#include "gfx/renderer.h"
#include "gfx/text.h"
#include "kit/colour_math.h"
#include "kit/widget_draw.h"
#include "kit/widgets.h"
#include "lan/site_records.h"
#include "lan/tool_texts.h"
#include "network/network_page.h"
#include "network/page_parts.h"
#include "network/page_workers.h"

namespace vv::network {

void draw_sketch(kit::Ui& ui, NetworkPageState& s, const gfx::Rect& card, std::string_view query) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& p = ui.palette;
  kit::panel(ui, card, 14);
  if (s.sketch.nodes.empty()) {
    const float mx = card.x + card.w / 2, my = card.y + card.h / 2;
    gfx::draw_text(r, glyph_network, {mx - 40, my - 60 - 30, 80, 60}, gfx::TextStyle{48, 400, 2}, p.text_muted,
                   gfx::align_center);
    gfx::draw_text(r, "Ni še pregledanih naprav. Izberite lokacijo in pritisnite »Preglej zdaj«.",
                   {card.x, my + 6, card.w, 20}, gfx::TextStyle{13, 400, 0}, p.text_muted, gfx::align_center);
    return;
  }
  // The card's visible part: a card scrolled under the page's header is not under the pointer there.
  const bool inside = gfx::contains(card, ui.input.pointer_x, ui.input.pointer_y) &&
                      (!ui.clip || gfx::contains(*ui.clip, ui.input.pointer_x, ui.input.pointer_y));
  if (inside && ui.input.wheel_y != 0) {
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
    const float notches = std::exchange(ui.input.wheel_y, 0.0f);
    if (ctrl && !alt) s.zoom = clamp_zoom(s.zoom + 0.1f * notches);
    else s.pan.y += 60 * notches;
  }
  const float z = s.zoom;
  const float ox = card.x + 10 + s.pan.x, oy = card.y + 10 + s.pan.y;
  gfx::push_clip(r, card);
  // The curve stays within the box of its ends (its control points share their
  // heights and lie between them), so a line whose box misses the card is not drawn.
  const float line_half = 1;
  for (const lan::SketchEdge& e : s.sketch.edges) {
    const kit::Point a{ox + z * e.x1, oy + z * e.y1}, b{ox + z * e.x2, oy + z * e.y2};
    if (std::max(a.x, b.x) + line_half < card.x || std::min(a.x, b.x) - line_half > card.x + card.w ||
        std::max(a.y, b.y) + line_half < card.y || std::min(a.y, b.y) - line_half > card.y + card.h)
      continue;
    const float mid = (a.x + b.x) / 2;
    const std::array<kit::Bezier, 1> curve{kit::Bezier{{mid, a.y}, {mid, b.y}, b}};
    kit::stroke_path(r, a, curve, {}, 2, p.border_strong);
  }
  std::optional<std::size_t> clicked;
  bool over_box = false;
  for (const lan::SketchNode& n : s.sketch.nodes) {
    const gfx::Rect box{ox + z * n.x, oy + z * n.y, 200 * z, 60 * z};
    const bool off_card =
        box.x > card.x + card.w || box.y > card.y + card.h || box.x + box.w < card.x || box.y + box.h < card.y;
    // A box off the card is under no pointer; it is only looked at for a choice by its id.
    if (off_card && !ui.pending_activation) continue;
    const std::uint64_t id = kit::widget_id("net.n" + std::to_string(n.device));
    if (inside) {
      if (kit::interact(ui, id, box)) clicked = n.device;
      over_box |= gfx::contains(box, ui.input.pointer_x, ui.input.pointer_y);
    }
    if (off_card) continue;
    const nlohmann::json& d = s.devices[n.device];
    const float dim = lan::device_matches_query(d, query) ? 1.0f : 0.25f;
    const auto c = [dim](std::uint32_t colour) { return kit::mul_alpha(colour, dim); };
    const std::uint32_t state = online_colour(p, d, p.border);
    gfx::fill_rounded_rect(r, box, 14 * z, c(p.surface_raised));
    kit::stroke_rounded(r, {box.x + 1, box.y + 1, box.w - 2, box.h - 2}, 14 * z - 1, 2,
                        c(inside && ui.hover == id ? p.accent : state));
    gfx::fill_rounded_rect(r, {box.x + 10 * z, box.y + 12 * z, 36 * z, 36 * z}, 10 * z, c(p.accent));
    gfx::draw_text(r, lan::device_kind_icon(json_field_text(d, "kind")), {box.x + 10 * z, box.y + 12 * z, 36 * z, 36 * z},
                   gfx::TextStyle{17 * z, 400, 2}, c(0xFFFFFFFF), gfx::align_center);
    gfx::draw_text(r, lan::device_display_name(d), {box.x + 56 * z, box.y + 10 * z, 124 * z, 20 * z},
                   gfx::TextStyle{13 * z, 600, 0}, c(p.text), gfx::align_left);
    gfx::draw_text(r, json_field_text(d, "ip"), {box.x + 56 * z, box.y + 31 * z, 124 * z, 18 * z},
                   gfx::TextStyle{12 * z, 400, 0}, c(p.text_muted), gfx::align_left);
    kit::fill_ellipse(r, box.x + box.w - 14 * z, box.y + 13 * z, 4.5f * z, 4.5f * z,
                      c(online_colour(p, d, p.text_muted)));
  }
  gfx::pop_clip(r);
  // A press on empty canvas starts a drag; the click at its end selects nothing.
  if (ui.input.pressed && inside && !over_box) {
    s.dragging = true;
    s.drag_last = {ui.input.pointer_x, ui.input.pointer_y};
  }
  if (s.dragging) {
    if (ui.input.down) {
      s.pan.x += ui.input.pointer_x - s.drag_last.x;
      s.pan.y += ui.input.pointer_y - s.drag_last.y;
      s.drag_last = {ui.input.pointer_x, ui.input.pointer_y};
      clicked.reset();
    } else {
      s.dragging = false;
      clicked.reset();
    }
  }
  if (clicked) select_site_device(s, *clicked);
}

}  // namespace vv::network
