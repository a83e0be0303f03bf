#include "checks/status_lines.h"

#include <algorithm>

#include "gfx/text.h"
#include "kit/widget_draw.h"

namespace vv::checks {
namespace {

constexpr float text_left = 96;
constexpr float max_title_height = 200;
constexpr float max_detail_height = 400;
const gfx::TextStyle caption_style{12, 600, 0};
const gfx::TextStyle title_style{12.5f, 600, 0};
const gfx::TextStyle detail_style{12, 400, 0};

}  // namespace

float bounded_paragraph(kit::Ui& ui, std::string_view text, float x, float y, float width, float max_height,
                        const gfx::TextStyle& style, std::uint32_t colour) {
  if (text.empty()) return 0;
  gfx::push_clip(ui.renderer, {x, y, width, max_height});
  const float h = gfx::draw_paragraph(ui.renderer, text, x, y, width, style, colour, 0);
  gfx::pop_clip(ui.renderer);
  return std::min(h, max_height);
}

std::uint32_t level_colour(const kit::Palette& palette, FindingLevel level) {
  switch (level) {
    case FindingLevel::Ok: return palette.success;
    case FindingLevel::Opoz: return palette.warning;
    case FindingLevel::Napaka: return palette.danger;
    default: return palette.text_muted;
  }
}

namespace {

// Both kinds of findings, owned and viewed, draw the same way.
template <class Finding>
float draw_lines(kit::Ui& ui, std::span<const Finding> lines, float x, float y, float width) {
  const float text_width = std::max(width - text_left, 40.0f);
  float top = y;
  for (const Finding& line : lines) {
    const std::uint32_t colour = level_colour(ui.palette, line.level);
    gfx::fill_ellipse(ui.renderer, x + 4.5f, top + 9, 4.5f, 4.5f, colour);
    gfx::draw_text(ui.renderer, level_caption(line.level), {x + 14, top, 80, 18}, caption_style, colour, gfx::align_left);
    const float th = bounded_paragraph(ui, line.title, x + text_left, top, text_width, max_title_height, title_style,
                                       ui.palette.text);
    const float dh = bounded_paragraph(ui, line.detail, x + text_left, top + th + 1, text_width, max_detail_height,
                                       detail_style, ui.palette.text_muted);
    top += std::max(th + dh + 1, 18.0f) + 10;
  }
  return top - y;
}

}  // namespace

float draw_status_lines(kit::Ui& ui, std::span<const ScriptFinding> lines, float x, float y, float width) {
  return draw_lines(ui, lines, x, y, width);
}

float draw_status_lines(kit::Ui& ui, std::span<const FindingView> lines, float x, float y, float width) {
  return draw_lines(ui, lines, x, y, width);
}

}  // namespace vv::checks
