#include "kit/animation.h"
#include "kit/colour_math.h"
#include "kit/widget_draw.h"
#include "kit/widgets.h"

namespace vv::kit {
namespace {

// Half-open: a point on the right or bottom edge belongs to the next widget.
bool inside(const gfx::Rect& r, float px, float py) {
  return r.x <= px && px < r.x + r.w && r.y <= py && py < r.y + r.h;
}

}  // namespace

bool interact(Ui& ui, std::uint64_t id, const gfx::Rect& rect) {
  ui.widgets.push_back(WidgetRect{id, rect});
  const float px = ui.input.pointer_x, py = ui.input.pointer_y;
  const bool hit = inside(rect, px, py) && (!ui.clip || inside(*ui.clip, px, py));
  if (hit) {
    // Later widgets overwrite: where widgets overlap, the one drawn on top wins.
    ui.hover = id;
    ui.cursor_hand = true;
    if (ui.input.pressed) {
      ui.active = id;
      ui.press_taken = true;
    }
  }
  bool clicked = hit && ui.input.released && ui.active == id;
  if (ui.pending_activation && *ui.pending_activation == id) {
    ui.pending_activation.reset();
    clicked = true;
  }
  // What the click changes shows only in the next frame (part of this one is
  // drawn already), and Enter, Space or a still pointer bring no further input.
  if (clicked) ui.repaint = true;
  return clicked;
}

void register_focus(Ui& ui, std::uint64_t id) {
  if (!ui.input_stash) ui.focus_order.push_back(id);
}

float animate(Ui& ui, std::uint64_t key, bool on, float duration_ms) {
  return animate_step(ui.animations, key, on, duration_ms, ui.frame_ms, ui.animations_on, ui.repaint);
}

void focus_ring(Ui& ui, std::uint64_t id, const gfx::Rect& r, float radius) {
  float t = animate(ui, focus_key(id), ui.focus == id && ui.focus_visible, focus_ms);
  if (t <= 0) return;
  t = std::min(t, 1.0f);
  stroke_rounded(ui.renderer, {r.x - 2, r.y - 2, r.w + 4, r.h + 4}, radius + 2, 3,
                 mul_alpha(ui.palette.focus_glow, t));
  stroke_rounded(ui.renderer, {r.x - 0.75f, r.y - 0.75f, r.w + 1.5f, r.h + 1.5f}, radius + 0.75f, 1.5f,
                 mul_alpha(ui.palette.accent_text, t));
}

}  // namespace vv::kit
