/*
 * Draws the form controls and applies the user's input to values the caller owns. The checkbox and
 * the switch flip the caller's flag first and animate afterwards, so the transition starts in the
 * frame of the click. text_area does its own hit test and focus handling, then takes characters
 * and keys out of ui.input so that widgets called later do not see them. input_frame is the shared
 * field background, driven by hover and focus transitions.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "gfx/text.h"
#include "kit/clipboard.h"
#include "kit/colour_math.h"
#include "kit/text_edit.h"
#include "kit/widget_draw.h"
#include "kit/widgets.h"
#include "kit/window.h"

namespace vv::kit {
namespace {

const gfx::TextStyle label_style{13, 400, 0};
constexpr std::string_view check_mark = "\xEE\x9C\xBE";  // U+E73E

bool hit(const gfx::Rect& r, float px, float py) {
  return r.x <= px && px < r.x + r.w && r.y <= py && py < r.y + r.h;
}

}  // namespace

// This drives the same focus_key transition as focus_ring, so a widget framed here should not also
// call focus_ring with its id: the two would push one animation toward different targets.
void input_frame(Ui& ui, std::uint64_t id, const gfx::Rect& r, bool focused) {
  const Palette& p = ui.palette;
  const float v = animate(ui, id, ui.hover_prev == id, hover_ms);
  const float f = animate(ui, focus_key(id), focused, focus_ms);
  // The glow spans from 2 units outside the field to 1 inside. It has to come before the fill,
  // which covers the inner part.
  if (f > 0) stroke_rounded(ui.renderer, {r.x - 0.5f, r.y - 0.5f, r.w + 1, r.h + 1}, 10.5f, 3, mul_alpha(p.focus_glow, std::min(f, 1.0f)));
  gfx::fill_rounded_rect(ui.renderer, r, 10, p.surface_raised);
  // The line thickens from 1 to 1.5 with focus while its outer edge stays 0.5 inside r: the inset
  // is 1 at f = 0 and 1.25 at f = 1, each less half the width.
  const float s = 1 + 0.5f * f;
  const float inset = 0.5f + s / 2;
  const gfx::Rect line{r.x + inset, r.y + inset, std::max(std::max(r.w - 1, 0.0f) - s, 0.0f),
                       std::max(std::max(r.h - 1, 0.0f) - s, 0.0f)};
  const std::uint32_t colour = blend(blend(p.input_border, p.border_strong, std::clamp(v, 0.0f, 1.0f)), p.accent,
                                     std::clamp(f, 0.0f, 1.0f));
  stroke_rounded(ui.renderer, line, std::max(9.5f - s / 2, 0.0f), s, colour);
}

void checkbox(Ui& ui, std::string_view id_text, float x, float y, std::string_view label, bool& value) {
  const Palette& p = ui.palette;
  const float lw = gfx::measure_text_width(ui.renderer, label, label_style);
  const std::uint64_t id = widget_id(id_text);
  register_focus(ui, id);
  // The label is part of the click area, which is why its width is measured first.
  if (interact(ui, id, {x, y, 26 + lw, 20})) value = !value;
  const float v = animate(ui, id, ui.hover_prev == id, hover_ms);
  const float c = animate(ui, state_key(id), value, hover_ms);
  const gfx::Rect box{x, y + 1, 18, 18};
  focus_ring(ui, id, box, 5);
  gfx::fill_rounded_rect(ui.renderer, box, 5, blend(p.surface_raised, p.accent, std::clamp(c, 0.0f, 1.0f)));
  if (c < 1)
    gfx::stroke_rounded_rect(ui.renderer, {x + 0.5f, y + 1.5f, 17, 17}, 4.5f,
                             mul_alpha(blend(p.input_border, p.border_strong, std::clamp(v, 0.0f, 1.0f)),
                                       std::clamp(1 - c, 0.0f, 1.0f)));
  // The mark grows as it fades in, from size 7 to 11; at c = 0.5 it is 9 and half opaque, while
  // the box outline fades out by the same share.
  if (c > 0)
    gfx::draw_text(ui.renderer, check_mark, box, gfx::TextStyle{7 + 4 * c, 400, 2},
                   mul_alpha(p.on_accent, std::min(c, 1.0f)), gfx::align_center);
  gfx::draw_text(ui.renderer, label, {x + 26, y, lw + 2, 20}, label_style, p.text, gfx::align_left);
}

void toggle_switch(Ui& ui, std::string_view id_text, float x, float y, std::string_view label, bool& value) {
  const Palette& p = ui.palette;
  const float lw = label.empty() ? 0 : gfx::measure_text_width(ui.renderer, label, label_style);
  const std::uint64_t id = widget_id(id_text);
  register_focus(ui, id);
  // The target is the 36-wide track, plus a gap of 10 and the label if there is one.
  if (interact(ui, id, {x, y, 36 + (label.empty() ? 0 : lw + 10), 20})) value = !value;
  const float v = animate(ui, id, ui.hover_prev == id, hover_ms);
  const float o = animate(ui, state_key(id), value, focus_ms);
  focus_ring(ui, id, {x, y, 36, 20}, 10);
  const std::uint32_t off = blend(p.input_border, p.border_strong, std::clamp(v * 0.5f, 0.0f, 1.0f));
  const std::uint32_t on = blend(p.accent, p.accent_pressed, std::clamp(v, 0.0f, 1.0f));
  gfx::fill_rounded_rect(ui.renderer, {x, y, 36, 20}, 10, blend(off, on, std::clamp(o, 0.0f, 1.0f)));
  // The knob's centre travels from x + 10 to x + 26, which leaves its radius of 8 a margin of 2 at
  // either end of the track.
  const float k = x + 10 + 16 * o;
  // A shadow half a unit lower; it must be drawn before the white knob that covers most of it.
  fill_ellipse(ui.renderer, k, y + 10.5f, 8, 8, 0x26000000);
  fill_ellipse(ui.renderer, k, y + 10, 8, 8, 0xFFFFFFFF);
  if (!label.empty()) gfx::draw_text(ui.renderer, label, {x + 46, y, lw + 2, 20}, label_style, p.text, gfx::align_left);
}

void spinner(Ui& ui, float cx, float cy, float radius, std::uint32_t colour) {
  float phase = 0;
  if (ui.animations_on) {
    // Asks for another frame, since the arc would otherwise stand still until some input arrived.
    // With animations off, a still arc is drawn at phase 0.
    ui.repaint = true;
    // One start time serves all spinners, so they turn in step, one turn per second.
    static const auto start = std::chrono::steady_clock::now();
    const float t = std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
    phase = std::fmod(t, 1.0f) * 2 * std::numbers::pi_v<float>;
  }
  Point pts[24];
  for (int i = 1; i <= 24; ++i) {
    // 24 steps of pi / 16 make 1.5 pi, a three-quarter circle that begins at the separate start
    // point passed to stroke_path.
    const float a = phase + i * std::numbers::pi_v<float> / 16;
    pts[i - 1] = {cx + radius * std::cos(a), cy + radius * std::sin(a)};
  }
  stroke_path(ui.renderer, {cx + radius * std::cos(phase), cy + radius * std::sin(phase)}, {}, pts,
              std::max(radius * 0.25f, 1.5f), colour);
}

void text_area(Ui& ui, std::string_view id_text, const gfx::Rect& r, std::string& text) {
  const std::uint64_t id = widget_id(id_text);
  // Registered directly, not through interact, so the area sets neither the hand cursor nor
  // ui.active.
  ui.widgets.push_back(WidgetRect{id, r});
  // A scripted click by id lands where a press would: the area takes the focus.
  if (ui.pending_activation && *ui.pending_activation == id) {
    ui.pending_activation.reset();
    ui.focus = id;
  }
  // Focus is settled before focused is read, so text that arrives in the same frame as the press
  // already goes here.
  if (hit(r, ui.input.pointer_x, ui.input.pointer_y)) {
    ui.hover = id;
    if (ui.input.pressed) {
      ui.focus = id;
      ui.press_taken = true;
    }
  }
  const bool focused = ui.focus == id;
  if (focused) {
    append_chars(text, ui.input.chars);
    ui.input.chars.clear();
    auto& keys = ui.input.keys;
    // Filters the keys in place: handled entries drop out and the rest move down in order.
    // Backspace, Tab, Enter (8, 9, 13) leaves just 9 for others.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::uint32_t entry = keys[i];
      const std::uint32_t code = entry & 0xFFFF;
      bool handled = false;
      if (code == 8) {
        remove_last_char(text);
        handled = true;
      } else if (code == 13) {
        text.push_back('\n');
        handled = true;
      } else if (code == 0x56 && !(entry & key_chord) && ctrl_without_alt()) {
        // One paste per press: the plain entry acts, its flagged twin passes on.
        std::string clip = clipboard_get_text();
        // Clipboard line ends of \r\n become \n, the same as what Enter adds.
        std::erase(clip, '\r');
        text += clip;
        handled = true;
      }
      if (!handled) keys[kept++] = entry;
    }
    keys.resize(kept);
  }
  input_frame(ui, id, r, focused);
  push_clip(ui.renderer, {r.x + 4, r.y + 4, std::max(r.w - 8, 0.0f), std::max(r.h - 8, 0.0f)});
  // The caret is a bar appended to a copy, so it never enters the caller's text.
  const std::string shown = focused ? text + "|" : text;
  gfx::draw_paragraph(ui.renderer, shown, r.x + 10, r.y + 8, r.w - 20, label_style, ui.palette.text, 0);
  pop_clip(ui.renderer);
}

}  // namespace vv::kit
