/*
 * Works out table and menu geometry by arithmetic alone, without drawing or reading input.
 * table_geometry does the main part: it shares the width among the columns, decides which scroll
 * bars are needed and returns the sizes that clamp_scroll_y and hbar_thumb then work from.
 * visible_rows turns a scroll position into a range of rows, and place_menu fits a menu into its
 * window.
 */
#include "kit/table_layout.h"

#include <algorithm>
#include <cmath>

namespace vv::kit {

// A minimum above 700 raises the limit with it, so the clamps that use both never get a lower
// bound above the upper one.
float column_max_width(float min) { return std::max(min, 700.0f); }

float column_drag_width(float pointer_x, const ColumnResize& drag, float min) {
  // Measured from the start of the drag, so nothing adds up over frames: from x 300 and width 120,
  // a pointer at 340 gives 160.
  return std::clamp(pointer_x + drag.start_width - drag.start_x, min, column_max_width(min));
}

void layout_columns(std::span<const ColumnSpec> columns, std::span<const std::optional<float>> user,
                    float available, std::vector<float>& out) {
  out.assign(columns.size(), 0.0f);
  float flex = 0, fixed = 0;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const auto& c = columns[i];
    // Widths set by the user leave the sharing. One stored for a column without a title is
    // ignored.
    if (!c.title.empty() && i < user.size() && user[i]) {
      out[i] = std::clamp(*user[i], c.min, column_max_width(c.min));
      fixed += out[i];
    } else {
      flex += c.flex;
      fixed += c.fixed;
    }
  }
  // With 500 available, one fixed column of 100 and flex values 1 and 3, a unit is 100 and the
  // columns get 100, 100 and 300. The small floor avoids a division by zero when no column flexes.
  const float unit = std::max(available - fixed, 0.0f) / std::max(flex, 0.001f);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const auto& c = columns[i];
    if (!c.title.empty() && i < user.size() && user[i]) continue;
    // Minimums are applied after the sharing, so the sum can exceed the available width; that is
    // what calls for a horizontal bar.
    out[i] = std::max(c.fixed + c.flex * unit, c.min);
  }
}

std::vector<float> layout_columns(std::span<const ColumnSpec> columns,
                                  std::span<const std::optional<float>> user, float available) {
  std::vector<float> out;
  layout_columns(columns, user, available, out);
  return out;
}

float table_row_height(const TableState& state) { return state.row_height > 0 ? state.row_height : 44.0f; }

static float sum(const std::vector<float>& v) {
  float t = 0;
  for (const float w : v) t += w;
  return t;
}

TableGeometry table_geometry(float x, float y, float w, float h, std::size_t rows, float row_h,
                             std::span<const ColumnSpec> columns,
                             std::span<const std::optional<float>> user, std::vector<float>& widths) {
  TableGeometry g;
  g.x0 = x + 6;
  g.y0 = y + 4;
  g.iw = w - 12;
  g.ih = h - 8;
  g.content_h = static_cast<float>(rows) * row_h;
  const float b0 = std::max(g.ih - table_header_h, 0.0f);
  // The bars depend on each other, so the vertical one is guessed first. With b0 200 and content
  // 195 the guess is no; a horizontal bar then leaves 187, the vertical bar is needed after all,
  // and the columns are laid out again, 10 narrower.
  const bool vbar_guess = g.content_h > b0;
  const float a1 = std::max(g.iw - (vbar_guess ? table_vbar_w : 0.0f), 0.0f);
  layout_columns(columns, user, a1, widths);
  const float t1 = sum(widths);
  // Half a unit of slack keeps rounding in the sum from bringing up a bar.
  g.hbar = t1 > a1 + 0.5f;
  g.body_h = std::max(b0 - (g.hbar ? table_hbar_h : 0.0f), 0.0f);
  g.vbar = g.content_h > g.body_h;
  g.final_w = std::max(g.iw - (g.vbar ? table_vbar_w : 0.0f), 0.0f);
  if (g.vbar != vbar_guess) layout_columns(columns, user, g.final_w, widths);
  g.total_w = sum(widths);
  g.max_scroll_x = std::max(g.total_w - g.final_w, 0.0f);
  return g;
}

float clamp_scroll_y(float scroll, const TableGeometry& g) {
  return std::clamp(scroll, 0.0f, std::max(g.content_h - g.body_h, 0.0f));
}

namespace {
// A row index from a float: NaN and negatives give 0, values past the row count
// give the count (converting a float outside size_t's range is undefined).
std::size_t row_index(float v, std::size_t rows) {
  if (!(v > 0.0f)) return 0;
  if (v >= static_cast<float>(rows)) return rows;
  return static_cast<std::size_t>(v);
}
}  // namespace

RowRange visible_rows(float scroll, float body_h, float row_h, std::size_t rows) {
  if (!(row_h > 0) || rows == 0) return {};
  RowRange r;
  r.first = row_index(std::floor(scroll / row_h), rows);
  // Scroll 100, body 200 and rows of 44 give first 2 and below 6, so rows 2 to 6 are drawn and
  // last is 7.
  const std::size_t below = row_index(std::floor((body_h + scroll) / row_h), rows);
  r.last = below < rows ? below + 1 : rows;
  r.first = std::min(r.first, r.last);
  return r;
}

HBarThumb hbar_thumb(const TableGeometry& g, float scroll_x) {
  HBarThumb t;
  const float fw = g.final_w;
  const float total = std::max(g.total_w, 1.0f);
  // A view of 300 over columns of 600 gives a thumb of 150. It is at least 24 long, yet never
  // longer than the view.
  t.length = std::min(std::max(std::min(fw, 24.0f), fw * fw / total), fw);
  t.track = fw - t.length;
  t.x = g.x0 + (g.max_scroll_x > 0 ? scroll_x * t.track / g.max_scroll_x : 0.0f);
  return t;
}

MenuPlacement place_menu(const Menu& menu, float window_w, float window_h) {
  MenuPlacement p;
  float c = 12;
  for (const auto& item : menu.items) c += item.action == 0 ? 9.0f : 32.0f;
  p.content = c;
  p.height = std::max(std::min(c, window_h - 12), 44.0f);
  // The margin of 6 at the left and top is applied last, so in a window too small for the menu its
  // top left corner stays in view.
  p.x = std::max(std::min(menu.x, window_w - menu.width - 6), 6.0f);
  p.y = std::max(std::min(menu.y, window_h - p.height - 6), 6.0f);
  return p;
}

}  // namespace vv::kit
