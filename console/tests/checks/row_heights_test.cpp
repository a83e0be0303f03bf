#include "checks/row_heights.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

namespace vv::checks {
namespace {

// Ten thousand rows guessed 20 high, each 30 when measured; the view shows
// 100 units from 3,000 on.
struct Frame {
  std::vector<std::size_t> measured;
  std::vector<std::pair<std::size_t, float>> drawn;
  float height = 0;
};

Frame lay_out(RowHeights& rows, float top, const RowWindow& window) {
  Frame f;
  f.height = lay_out_rows(
      rows, top, window,
      [&](std::size_t i) {
        f.measured.push_back(i);
        return 30.0f;
      },
      [&](std::size_t i, float y) { f.drawn.emplace_back(i, y); });
  return f;
}

TEST(RowHeights, OnlyRowsNearTheViewAreMeasuredAndDrawn) {
  RowHeights rows;
  rows.reset(10000);
  for (float& h : rows.heights) h = 20;
  const Frame f = lay_out(rows, 0, {2950, 3150, 3000, 3100});
  // Rows 147 (2940-2960 guessed, then 30 high) to 153 reach into 2950-3150 as they are measured.
  EXPECT_EQ(f.measured, (std::vector<std::size_t>{147, 148, 149, 150, 151, 152, 153}));
  ASSERT_FALSE(f.drawn.empty());
  EXPECT_EQ(f.drawn.front(), (std::pair<std::size_t, float>{149, 3000}));
  EXPECT_EQ(f.drawn.back(), (std::pair<std::size_t, float>{152, 3090}));
  EXPECT_EQ(f.height, 10000 * 20 + 7 * 10);

  // Measured heights are kept: a later frame measures only what is new to it.
  const Frame again = lay_out(rows, -10, {2950, 3150, 3000, 3100});
  EXPECT_EQ(again.measured, (std::vector<std::size_t>{154}));
  EXPECT_EQ(again.drawn.front(), (std::pair<std::size_t, float>{149, 2990}));
  EXPECT_EQ(again.height, 10000 * 20 + 8 * 10);
}

TEST(RowHeights, AWholeWindowMeasuresEveryRowOnce) {
  RowHeights rows;
  rows.reset(50);
  const float all = std::numeric_limits<float>::infinity();
  const Frame f = lay_out(rows, 5, {-all, all, 0, 100});
  EXPECT_EQ(f.measured.size(), 50u);
  EXPECT_EQ(f.height, 50 * 30);
  ASSERT_EQ(f.drawn.size(), 4u);  // tops 5, 35, 65, 95
  EXPECT_EQ(f.drawn.back(), (std::pair<std::size_t, float>{3, 95}));
  EXPECT_TRUE(lay_out(rows, 5, {-all, all, 0, 100}).measured.empty());
}

}  // namespace
}  // namespace vv::checks
