/*
 * Logs and queues short messages, and draws the queue as a stack growing upward from the window's
 * bottom-right corner. Drawing also handles the pointer: a toast under it is held at a fixed age
 * and copies its text on a press. Expired toasts are skipped while drawing and erased afterwards,
 * and as long as one is left, the window is asked to paint again.
 */
#include "kit/toasts.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "gfx/text.h"
#include "kit/clipboard.h"
#include "kit/colour_math.h"
#include "log/log.h"

namespace vv::kit {
namespace {

const gfx::TextStyle toast_text{13, 400, 0};

struct KindLook {
  std::string_view glyph;
  std::uint32_t colour;
};

KindLook look(const Palette& p, ToastKind kind) {
  switch (kind) {
    case ToastKind::Success: return {"\xEE\x9C\xBE", p.success};  // U+E73E
    case ToastKind::Error: return {"\xEE\xA8\xB9", p.danger};     // U+EA39
    case ToastKind::Info:
    default: return {"\xEE\xA5\x86", p.accent_text};              // U+E946
  }
}

}  // namespace

void toast(Ui& ui, ToastKind kind, std::string_view text) {
  std::string line = "toast ";
  line += text;
  // Logged before toast_push decides, so a repeat it turns away still leaves a line.
  log::event(line);
  toast_push(ui.toasts, kind, text, ToastClock::now());
  mark_dirty(ui);
}

void draw_toasts(Ui& ui) { draw_toasts_at(ui, ToastClock::now()); }

void draw_toasts_at(Ui& ui, ToastClock::time_point now) {
  if (ui.toasts.empty()) return;
  const Palette& pal = ui.palette;
  const float ww = window_width_dips(ui), wh = window_height_dips(ui);
  const float w = toast_width(ww);
  // The 62 is 50 on the left for the badge and 12 on the right; the paragraph is drawn with the
  // same width, so measured and drawn wrapping agree.
  const float text_w = w - 62;
  const float x0 = ww - w - 16;
  float y = wh - 16;
  const FrameInput& in = ui.input;
  bool any_expired = false;
  std::string shown;
  // Newest first, so the latest toast sits lowest.
  for (auto it = ui.toasts.rbegin(); it != ui.toasts.rend(); ++it) {
    Toast& t = *it;
    const float age = toast_age_ms(t, now);
    const float life = toast_lifetime_ms(t.kind);
    if (age > life) {
      any_expired = true;
      continue;
    }
    shown = t.text;
    if (t.copied) shown += toast_copied_note;
    // With animations off (the system's choice, or a screenshot) a toast
    // stands in place at once instead of sliding in past the window's edge.
    const float x = x0 + (ui.animations_on ? toast_slide_dx(age) : 0.0f);
    const float f = toast_fade(age, life);
    // Used if measuring fails; it equals the one-line minimum, 18 plus 12 above and 12 below.
    float h = 42;
    if (auto layout = gfx::text_layout(ui.renderer, shown, toast_text, text_w, 20000, gfx::align_left, true)) {
      DWRITE_TEXT_METRICS m{};
      if (SUCCEEDED(layout->GetMetrics(&m))) h = std::max(m.height, 18.0f) + 24;
    }
    const float top = y - h;
    const KindLook k = look(pal, t.kind);
    gfx::draw_shadow(ui.renderer, {x, top, w, h}, 14, 14, 4, pal.shadow_alpha * 0.8f * f);
    gfx::fill_rounded_rect(ui.renderer, {x, top, w, h}, 14, mul_alpha(pal.surface_raised, f));
    gfx::stroke_rounded_rect(ui.renderer, {x + 0.5f, top + 0.5f, w - 1, h - 1}, 13.5f, mul_alpha(pal.border, f));
    const gfx::Rect badge{x + 12, top + h / 2 - 13, 26, 26};
    gfx::fill_rounded_rect(ui.renderer, badge, 13, with_alpha(k.colour, static_cast<std::uint32_t>(std::lround(51 * f))));
    gfx::draw_text(ui.renderer, k.glyph, badge, gfx::TextStyle{13, 400, 2}, mul_alpha(k.colour, f), gfx::align_center);
    gfx::draw_paragraph(ui.renderer, shown, x + 50, top + 12, w - 62, toast_text, mul_alpha(pal.text, f), 0);
    if (x <= in.pointer_x && in.pointer_x < x + w && top <= in.pointer_y && in.pointer_y < top + h) {
      // The age for this frame is already taken, so the hold shows from the next frame on.
      toast_hold(t, now);
      // The press is not consumed; the note appears only when the copy happened.
      if (in.pressed && clipboard_set_text(t.text)) t.copied = true;
    }
    // The next older toast ends 8 above this one.
    y = top - 8;
  }
  // Erased after the loop because erasing inside it would invalidate its iterators. The same `now`
  // picks the toasts that were skipped.
  if (any_expired)
    std::erase_if(ui.toasts, [&](const Toast& t) { return toast_age_ms(t, now) > toast_lifetime_ms(t.kind); });
  // Ages change with time alone, so slide, fade and expiry need further frames without any input.
  if (!ui.toasts.empty()) ui.repaint = true;
}

}  // namespace vv::kit
