/*
 * Draws findings as rows of dot, caption, title and detail, stacked downwards, and returns the
 * height they take. The two span overloads draw every row on each call. The overload with a view
 * keeps row heights in the caller's FindingRows: it starts from guesses, has rows near the view
 * measured, and draws through the same draw_line. Both ways go through row_height, so a change to
 * the drawn layout must be made in the measuring as well.
 */
#include "checks/status_lines.h"

#include <algorithm>
#include <limits>

#include "gfx/renderer.h"
#include "gfx/text.h"
#include "kit/widget_draw.h"

namespace vv::checks {
namespace {

// The caption starts at x + 16 and is 80 wide, so it ends exactly where title and detail begin.
constexpr float text_left = 96;
constexpr float max_title_height = 200;
constexpr float max_detail_height = 400;
const gfx::TextStyle caption_style{11.5f, 600, 0};
const gfx::TextStyle title_style{12.5f, 600, 0};
const gfx::TextStyle detail_style{12, 400, 0};

}  // namespace

std::uint32_t level_colour(const kit::Palette& palette, FindingLevel level) {
  switch (level) {
    case FindingLevel::Ok: return palette.success;
    case FindingLevel::Opoz: return palette.warning;
    case FindingLevel::Napaka: return palette.danger;
    default: return palette.text_muted;
  }
}

namespace {

// The floor of 40 keeps the wrapping width positive in a very narrow pane: a width of 100 would
// otherwise leave 4.
float text_width_of(float width) { return std::max(width - text_left, 40.0f); }

// 1 is the gap between title and detail, 18 the caption's height and 10 the space below the row.
// Heights of 17 and 16 give 34 + 10 = 44; two empty texts give 18 + 10 = 28.
float row_height(float title_height, float detail_height) {
  return std::max(title_height + detail_height + 1, 18.0f) + 10;
}

// One line from its top; returns its height.
template <class Finding>
float draw_line(kit::Ui& ui, const Finding& line, float x, float top, float width) {
  const float text_width = text_width_of(width);
  const std::uint32_t colour = level_colour(ui.palette, line.level);
  gfx::fill_ellipse(ui.renderer, x + 5, top + 9, 4.5f, 4.5f, colour);
  gfx::draw_text(ui.renderer, level_caption(line.level), {x + 16, top, 80, 18}, caption_style, colour, gfx::align_left);
  // The detail is placed under the title's actual height, so the title has to be drawn first.
  const float th = gfx::draw_bounded_paragraph(ui.renderer, line.title, x + text_left, top, text_width, max_title_height, title_style,
                                     ui.palette.text);
  const float dh = gfx::draw_bounded_paragraph(ui.renderer, line.detail, x + text_left, top + th + 1, text_width, max_detail_height,
                                     detail_style, ui.palette.text_muted);
  return row_height(th, dh);
}

// Both kinds of findings, owned and viewed, draw the same way.
template <class Finding>
float draw_lines(kit::Ui& ui, std::span<const Finding> lines, float x, float y, float width) {
  float top = y;
  for (const Finding& line : lines) top += draw_line(ui, line, x, top, width);
  return top - y;
}

// What draw_line gives, without drawing.
float measured_height(gfx::Renderer& r, std::string_view text, const gfx::TextStyle& style, float width,
                      float max_height) {
  // The limits passed in must be those draw_line uses, or the rows after a long text would be
  // placed at the wrong height.
  return text.empty() ? 0 : std::min(gfx::paragraph_height(r, text, style, width), max_height);
}

}  // namespace

float draw_status_lines(kit::Ui& ui, std::span<const ScriptFinding> lines, float x, float y, float width) {
  return draw_lines(ui, lines, x, y, width);
}

float draw_status_lines(kit::Ui& ui, std::span<const FindingView> lines, float x, float y, float width) {
  return draw_lines(ui, lines, x, y, width);
}

// Lists up to this long are measured whole (exactly as drawn whole); longer
// ones near the view, the rest guessed a line of title and one of detail high.
constexpr std::size_t measured_whole = 100;

float draw_status_lines(kit::Ui& ui, const OutputFindings& lines, float x, float y, float width,
                        const gfx::Rect& view, FindingRows& rows) {
  gfx::Renderer& r = ui.renderer;
  const float text_width = text_width_of(width);
  // Wrapping depends on width and dpi as well as on the texts, so a change in any of them throws
  // away all kept heights. The kept copy of the list shares its text, so storing it is cheap in
  // text.
  if (!rows.findings.same_list(lines) || rows.width != width || rows.dpi != r.dpi) {
    rows.findings = lines;
    rows.width = width;
    rows.dpi = r.dpi;
    rows.rows.reset(lines.size());
    // One sample line per style stands in for every text, so a new list of thousands costs two
    // measurements here instead of two per finding.
    const float title_line = gfx::paragraph_height(r, "Ag", title_style, text_width);
    const float detail_line = gfx::paragraph_height(r, "Ag", detail_style, text_width);
    for (std::size_t i = 0; i < lines.size(); ++i)
      rows.rows.heights[i] = row_height(lines[i].title.empty() ? 0 : title_line,
                                        lines[i].detail.empty() ? 0 : detail_line);
  }
  // Wraps both texts of one finding, the costly step that the window below limits to nearby rows.
  // For a view from 1,000 with height 400 that range is 800 to 1,600.
  auto measure = [&](std::size_t i) {
    const FindingView& line = lines[i];
    return row_height(measured_height(r, line.title, title_style, text_width, max_title_height),
                      measured_height(r, line.detail, detail_style, text_width, max_detail_height));
  };
  // Half a view each side is measured ahead, so a scroll step lands on known heights.
  RowWindow window{view.y - view.h / 2, view.y + view.h * 1.5f, view.y, view.y + view.h};
  // Infinite bounds bring every row into the measuring range, up to and including 100 rows. The
  // view's own top and bottom stay as they were.
  if (lines.size() <= measured_whole) {
    window.measure_top = -std::numeric_limits<float>::infinity();
    window.measure_bottom = std::numeric_limits<float>::infinity();
  }
  // The height draw_line returns is dropped here; row positions come from the kept and measured
  // heights.
  return lay_out_rows(rows.rows, y, window, measure,
                      [&](std::size_t i, float top) { draw_line(ui, lines[i], x, top, width); });
}

}  // namespace vv::checks
