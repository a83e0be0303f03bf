#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kit/table_layout.h"

namespace vv::kit {
namespace {

const ColumnSpec cols[] = {
    {"Ime", 2, 0, 120},
    {"Stanje", 1, 0, 80},
    {"", 0, 44, 44},  // fixed action column
};

TEST(TableLayout, FlexShareAndUserWidths) {
  // 500 available: fixed 44, flex 3 -> unit 152.
  EXPECT_EQ(layout_columns(cols, {}, 500), (std::vector<float>{304, 152, 44}));
  // Minimums win when the space is short.
  EXPECT_EQ(layout_columns(cols, {}, 100), (std::vector<float>{120, 80, 44}));
  // A user width counts as fixed and is clamped to [min, max(min, 700)].
  const std::vector<std::optional<float>> user = {200.0f};
  EXPECT_EQ(layout_columns(cols, user, 500), (std::vector<float>{200, 256, 44}));
  const std::vector<std::optional<float>> huge = {5000.0f, 10.0f};
  EXPECT_EQ(layout_columns(cols, huge, 500), (std::vector<float>{700, 80, 44}));
  // A column without a title ignores a user width.
  const std::vector<std::optional<float>> untitled = {std::nullopt, std::nullopt, 300.0f};
  EXPECT_EQ(layout_columns(cols, untitled, 500), (std::vector<float>{304, 152, 44}));
}

TEST(TableLayout, ColumnDragClampsToItsLimits) {
  const ColumnResize drag{0, 400, 200};
  struct Case { float pointer_x, min, width; };
  const Case cases[] = {
      {450, 120, 250},   // follows the pointer
      {100, 120, 120},   // below the minimum stops there
      {1200, 120, 700},  // beyond 700 stops there
      {100, 800, 800},   // a column whose minimum is 800 is only 800
      {2000, 800, 800},
  };
  for (const auto& c : cases) EXPECT_EQ(column_drag_width(c.pointer_x, drag, c.min), c.width) << c.pointer_x;
}

TEST(TableLayout, VerticalBarTakesTenDipsOnlyWhenRowsOverflow) {
  std::vector<float> w;
  // 600 x 450 rect: inner 588 x 442, body 404 -> nine rows of 44 fit (396).
  auto g = table_geometry(0, 0, 600, 450, 9, 44, cols, {}, w);
  EXPECT_FALSE(g.vbar);
  EXPECT_FALSE(g.hbar);
  EXPECT_EQ(g.final_w, 588);
  EXPECT_EQ(w[0] + w[1] + w[2], 588);
  g = table_geometry(0, 0, 600, 450, 10, 44, cols, {}, w);
  EXPECT_TRUE(g.vbar);
  EXPECT_EQ(g.final_w, 578);
  EXPECT_EQ(w[0] + w[1] + w[2], 578);
}

TEST(TableLayout, WideColumnsBringTheHorizontalBar) {
  std::vector<float> w;
  const std::vector<std::optional<float>> user = {700.0f, 700.0f};
  const auto g = table_geometry(0, 0, 600, 450, 3, 44, cols, user, w);
  EXPECT_TRUE(g.hbar);
  EXPECT_EQ(g.body_h, 404 - 13);
  EXPECT_EQ(g.total_w, 1444);
  EXPECT_EQ(g.max_scroll_x, 1444 - 588);
  const auto t = hbar_thumb(g, g.max_scroll_x);
  EXPECT_NEAR(t.length, 588.0f * 588.0f / 1444.0f, 1e-3);
  EXPECT_NEAR(t.x + t.length, g.x0 + g.final_w, 1e-3);  // scrolled to the end
}

TEST(TableLayout, TenThousandRowsScrollAndShowOnlyVisibleRows) {
  std::vector<float> w;
  const auto g = table_geometry(10, 20, 800, 600, 10000, 44, cols, {}, w);
  EXPECT_EQ(g.content_h, 440000);
  EXPECT_EQ(clamp_scroll_y(-50, g), 0);
  EXPECT_EQ(clamp_scroll_y(1e9f, g), 440000 - g.body_h);
  const auto top = visible_rows(0, g.body_h, 44, 10000);
  EXPECT_EQ(top.first, 0u);
  EXPECT_EQ(top.last, static_cast<std::size_t>(g.body_h / 44) + 1);
  const auto mid = visible_rows(220000 + 22, g.body_h, 44, 10000);
  EXPECT_EQ(mid.first, 5000u);
  EXPECT_LE(mid.last - mid.first, 14u);
  const auto end = visible_rows(clamp_scroll_y(1e9f, g), g.body_h, 44, 10000);
  EXPECT_EQ(end.last, 10000u);
  // Fewer rows than before simply re-clamp the scroll.
  std::vector<float> w2;
  const auto shrunk = table_geometry(10, 20, 800, 600, 5, 44, cols, {}, w2);
  EXPECT_EQ(clamp_scroll_y(220000, shrunk), 0);
}

TEST(TableLayout, VisibleRowsOfUnusableScrollsStayInRange) {
  // A NaN, infinite or huge scroll (a broken caller, a stored value) must give
  // a range inside the rows, never a float converted out of size_t's range.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case { float scroll, body_h, row_h; std::size_t rows, first, last; };
  const Case cases[] = {
      {nan, 440, 44, 100, 0, 1},       {0, nan, 44, 100, 0, 1},
      {1e30f, 440, 44, 100, 100, 100}, {inf, 440, 44, 100, 100, 100},
      {-inf, 440, 44, 100, 0, 1},      {-1e30f, 440, 44, 100, 0, 1},
      {0, 1e30f, 44, 100, 0, 100},     {0, 440, nan, 100, 0, 0},
      {0, 440, 1e-30f, 100, 0, 100},   {0, 440, -44, 100, 0, 0},
      {1e20f, 440, 44, ~std::size_t{0}, static_cast<std::size_t>(1e20f / 44), ~std::size_t{0}},
  };
  for (const auto& c : cases) {
    const RowRange r = visible_rows(c.scroll, c.body_h, c.row_h, c.rows);
    EXPECT_LE(r.first, r.last) << c.scroll << " " << c.body_h << " " << c.row_h;
    EXPECT_LE(r.last, c.rows) << c.scroll << " " << c.body_h << " " << c.row_h;
    if (c.rows != ~std::size_t{0}) {
      EXPECT_EQ(r.first, c.first) << c.scroll << " " << c.body_h << " " << c.row_h;
      EXPECT_EQ(r.last, c.last) << c.scroll << " " << c.body_h << " " << c.row_h;
    }
  }
}

TEST(PopupMenu, StaysInsideTheWindowAndScrollsWhenTall) {
  Menu m;
  m.items = {{"Odpri", 1, false}, {"", 0, false}, {"Izbri\xC5\xA1i", 2, true}};
  m.width = 220;
  m.x = 990;
  m.y = 100;
  auto p = place_menu(m, 1000, 700);
  EXPECT_EQ(p.content, 12 + 32 + 9 + 32);
  EXPECT_EQ(p.height, p.content);
  EXPECT_EQ(p.x, 1000 - 220 - 6);  // ends 6 DIPs inside the right edge
  EXPECT_EQ(p.y, 100);
  for (int i = 0; i < 40; ++i) m.items.push_back({"x", static_cast<std::uint32_t>(10 + i), false});
  p = place_menu(m, 1000, 700);
  EXPECT_EQ(p.height, 688);
  EXPECT_EQ(p.y, 6);
  p = place_menu(m, 1000, 30);
  EXPECT_EQ(p.height, 44);  // never lower than 44
  Menu empty;
  EXPECT_EQ(place_menu(empty, 1000, 700).content, 12);
}

}  // namespace
}  // namespace vv::kit
