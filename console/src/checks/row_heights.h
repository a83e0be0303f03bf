#pragma once
// A long list of rows of differing heights where a frame lays out only the
// rows near the view: each row's height is a guess until it comes near the
// view once, then its measured height is kept. Pure logic.
#include <cstddef>
#include <vector>

namespace vv::checks {

struct RowHeights {
  std::vector<float> heights;  // measured or guessed
  std::vector<bool> measured;

  void reset(std::size_t count) {
    heights.assign(count, 0.0f);
    measured.assign(count, false);
  }
};

// The window of a frame, in the same coordinates as the rows' top.
struct RowWindow {
  float measure_top = 0, measure_bottom = 0;  // rows reaching into it are measured
  float draw_top = 0, draw_bottom = 0;        // rows reaching into it are drawn
};

// Lays the rows out from top: a row reaching into the measure window that is
// not measured yet gets measure(i); a row reaching into the draw window gets
// draw(i, its top). Returns the height of all rows.
template <class Measure, class Draw>
float lay_out_rows(RowHeights& rows, float top, const RowWindow& window, Measure&& measure, Draw&& draw) {
  float y = top;
  for (std::size_t i = 0; i < rows.heights.size(); ++i) {
    if (!rows.measured[i] && y + rows.heights[i] > window.measure_top && y < window.measure_bottom) {
      rows.heights[i] = measure(i);
      rows.measured[i] = true;
    }
    const float h = rows.heights[i];
    if (y + h > window.draw_top && y < window.draw_bottom) draw(i, y);
    y += h;
  }
  return y - top;
}

}  // namespace vv::checks
