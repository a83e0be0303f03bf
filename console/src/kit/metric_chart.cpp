/*
 * Draws one metric card from top to bottom in a single pass and keeps nothing between calls. The
 * samples are first reduced by chart_samples; the result sets the scale and the tone, so the axis
 * labels and the curve share one maximum, and the value text, the line and its fill share one
 * colour. With fewer than two samples the card stops after the axis and shows a waiting text
 * instead of the curve.
 */
#include "kit/metric_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "gfx/text.h"
#include "kit/chart_scale.h"
#include "kit/colour_math.h"
#include "kit/widget_draw.h"
#include "kit/widgets.h"

namespace vv::kit {

void draw_metric_chart(kit::Ui& ui, const gfx::Rect& rect, std::string_view title, std::string_view subtitle,
                       std::string value, std::span<const float> samples, bool percent, std::string_view unit) {
  const kit::Palette& pal = ui.palette;
  gfx::Renderer& r = ui.renderer;
  const float x = rect.x, y = rect.y, w = rect.w, h = rect.h;
  kit::panel(ui, rect, 14);
  const auto shown = kit::chart_samples(samples);
  const std::size_t n = shown.size();
  const float max = kit::chart_scale_max(shown, percent);
  std::uint32_t colour = pal.accent_text;
  switch (kit::chart_tone(shown, percent)) {
    case kit::ChartTone::Danger: colour = pal.danger; break;
    case kit::ChartTone::Warning: colour = pal.warning; break;
    case kit::ChartTone::Accent: break;
  }

  gfx::draw_text(r, title, {x + 18, y + 14, w - 140, 18}, gfx::TextStyle{12.5f, 600, 0}, pal.text, gfx::align_left);
  if (!subtitle.empty())
    gfx::draw_text(r, subtitle, {x + 18, y + 33, w - 140, 16}, gfx::TextStyle{11, 400, 0}, pal.text_muted, gfx::align_left);
  gfx::draw_text(r, value, {x + w - 150, y + 10, 132, 30}, gfx::TextStyle{22, 600, 0}, colour, gfx::align_right);

  const float top = y + 58;
  // The title block takes 58 above the plot and the time captions 30 below it: a card 200 high
  // leaves 112. The floor of 20 keeps the height positive on a very low card.
  const float H = std::max(h - 58 - 30, 20.0f);
  const float bottom = top + H;
  const float left = x + 52;
  const float W = w - 70;
  const float right = left + W;
  const gfx::TextStyle small{10, 400, 0};
  for (const float fraction : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
    const float line = bottom - fraction * H;
    gfx::fill_rect(r, {left, line - 0.5f, W, 1}, kit::with_alpha(pal.border, fraction == 0 ? 230 : 115));
    char label[32];
    std::snprintf(label, sizeof label, "%.0f", static_cast<double>(fraction * max));
    gfx::draw_text(r, label, {x + 14, line - 8, 30, 16}, small, pal.text_muted, gfx::align_right);
  }
  // The code below relies on this exit: p.front() and p.back() need a point, and n - 1 would wrap
  // round for an empty span.
  if (n <= 1) {
    gfx::draw_text(r, "Zbiram meritve \xE2\x80\xA6", {left, top, W, H}, gfx::TextStyle{12, 400, 0}, pal.text_muted, gfx::align_center);
    return;
  }

  std::vector<kit::Point> p(n);
  for (std::size_t i = 0; i < n; ++i) {
    // std::clamp lets NaN through, so a missing reading is put on the baseline here.
    const float v = std::isnan(shown[i]) ? 0.0f : shown[i];
    // The newest sample sits on the right edge and older ones step left by W / 59, so 60 samples
    // fill the width and 30 reach back only 29 steps.
    p[i] = {right - static_cast<float>(n - 1 - i) * W / 59.0f, bottom - std::clamp(v / max, 0.0f, 1.0f) * H};
  }
  // The index is signed because the first segment asks for point -1. End points stand in for their
  // missing neighbours.
  auto at = [&](std::ptrdiff_t i) { return p[std::clamp<std::ptrdiff_t>(i, 0, static_cast<std::ptrdiff_t>(n) - 1)]; };
  std::vector<kit::Bezier> curve(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const auto k = static_cast<std::ptrdiff_t>(i);
    // Each control point lies a sixth of the distance between the neighbours on either side away
    // from its end, so adjoining segments meet without a corner.
    const kit::Point a = at(k), b = at(k + 1), before = at(k - 1), after = at(k + 2);
    // Control points stay inside the plot, so the curve never leaves it.
    curve[i] = {{a.x + (b.x - before.x) / 6, std::clamp(a.y + (b.y - before.y) / 6, top, bottom)},
                {b.x - (after.x - a.x) / 6, std::clamp(b.y - (after.y - a.y) / 6, top, bottom)},
                b};
  }
  // These corners lead the filled area from the last point down to the baseline and back under the
  // first.
  const kit::Point down[] = {{p.back().x, bottom}, {p.front().x, bottom}};
  kit::fill_path(r, p.front(), curve, down, kit::with_alpha(colour, 41));
  kit::stroke_path(r, p.front(), curve, {}, 2, colour);
  kit::fill_ellipse(r, p.back().x, p.back().y, 6, 6, kit::with_alpha(colour, 64));
  kit::fill_ellipse(r, p.back().x, p.back().y, 3.5f, 3.5f, colour);
  gfx::draw_text(r, "pred 5 min", {left, bottom + 6, 90, 16}, small, pal.text_muted, gfx::align_left);
  std::string now_label = "zdaj  \xC2\xB7  ";
  now_label += unit;
  gfx::draw_text(r, now_label, {right - 140, bottom + 6, 140, 16}, small, pal.text_muted, gfx::align_right);
}

}  // namespace vv::kit
