// Draws a 12-column table scrolled to the middle on WARP and prints the median
// CPU time per frame for 1,000, 10,000 and 100,000 rows: a frame must cost the
// visible rows, not all of them.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "gfx/text.h"
#include "bench_support.h"
#include "kit/table.h"

namespace {


const vv::kit::ColumnSpec columns[12] = {
    {"Naprava", 2, 0, 140}, {"Stranka", 1.5f, 0, 120}, {"Stanje", 1, 0, 90},   {"OS", 1, 0, 90},
    {"CPE", 0.6f, 0, 60},   {"RAM", 0.6f, 0, 60},     {"Disk", 0.6f, 0, 60},  {"IP", 1, 0, 100},
    {"Uporabnik", 1, 0, 100}, {"Agent", 0.8f, 0, 70}, {"Nazadnje", 1, 0, 100}, {"", 0, 44, 44},
};

// The clock behind the CPU times ticks coarsely under some systems, so frames
// are timed in batches of ten; the median is taken over the batches.
double median_frame_ms(vv::kit::Ui& ui, std::size_t rows, int batches) {
  constexpr int batch = 10;
  vv::kit::TableState st;
  st.scroll_y = static_cast<float>(rows) * 44 / 2;
  char cell[48];
  auto painter = [&](vv::kit::Ui& u, std::size_t row, std::size_t col, const vv::gfx::Rect& r) {
    std::snprintf(cell, sizeof cell, "r%zu-%zu", row, col);
    vv::gfx::draw_text(u.renderer, cell, r, vv::gfx::TextStyle{13, 400, 0}, u.palette.text, vv::gfx::align_left);
  };
  std::vector<double> times;
  for (int b = 0; b < batches; ++b) {
    const double t0 = vv::bench::process_cpu_ms();
    for (int i = 0; i < batch; ++i) {
      vv::kit::begin_frame(ui);
      vv::gfx::begin_draw(ui.renderer);
      ui.renderer.context->Clear(D2D1::ColorF(0.05f, 0.07f, 0.09f));
      vv::kit::table(ui, "bench.table", st, {0, 0, 1280, 720}, columns, rows, painter);
      vv::kit::end_frame(ui);
      vv::gfx::end_draw(ui.renderer);
    }
    times.push_back((vv::bench::process_cpu_ms() - t0) / batch);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  vv::kit::WindowOptions o;
  o.title = "bench";
  o.size = {1280, 720};
  std::optional<vv::bench::BenchWindow> window = vv::bench::open_bench_window(o, true);
  if (!window) return 1;
  vv::kit::Ui& ui = window->ui;
  median_frame_ms(ui, 1000, 5);  // warm the text-format cache and WARP
  const double small = median_frame_ms(ui, 1000, 20);
  const double mid = median_frame_ms(ui, 10000, 20);
  const double big = median_frame_ms(ui, 100000, 20);
  std::printf("table 12 columns, WARP, median CPU per frame: 1,000 rows %.3f ms; 10,000 rows %.3f ms; "
              "100,000 rows %.3f ms; ratio 100,000/1,000 = %.3f\n",
              small, mid, big, small > 0 ? big / small : 0.0);
  return 0;
}
