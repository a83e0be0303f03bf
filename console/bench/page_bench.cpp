// Draws the page "Seje" (list layout) with 100 and 10,000 loaded rows on WARP
// and prints the main thread's time to build a frame (the page engine and its
// drawing calls, without ending the draw and presenting): the median over
// batches, as CPU time of the thread and as wall time.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "page_bench_setup.h"
#include "pages/row_display_values.h"

namespace {

using json = nlohmann::json;

vv::shell::ShownPage sessions_state(std::size_t rows) {
  const vv::pages::PageDescriptor* page = vv::pages::find_page("sessions");
  vv::shell::ShownPage s = vv::shell::new_shown_page(*page);
  s.initialised = true;  // loaded: no fetch
  std::vector<json> list;
  list.reserve(rows);
  for (std::size_t i = 0; i < rows; ++i)
    list.push_back(json{{"id", "s" + std::to_string(i)},
                        {"startedAt", "2026-12-13T16:30:00Z"},
                        {"deviceName", "Računalnik " + std::to_string(i)},
                        {"userName", "tehnik"},
                        {"confirmedByDevice", true},
                        {"durationSeconds", static_cast<std::int64_t>(i * 37 % 9000)},
                        {"endReason", "ClosedByTechnician"},
                        {"endedAt", "2026-12-13T17:30:00Z"},
                        {"rating", 5},
                        {"clientIp", "10.0.0.5"}});
  s.tab_shown[0] = vv::pages::row_display_values(vv::pages::PageKind::Sessions, "Seje", list, 0);
  s.tab_lists[0] = std::move(list);
  s.tab_tables[0].selected = rows / 2;
  s.tab_tables[0].scroll_y = static_cast<float>(rows) * 38 / 2;
  return s;
}

}  // namespace

int main() {
  using vv::bench::median_page_frame;
  std::optional<vv::bench::PageBench> bench = vv::bench::open_page_bench({"sessions.view", "sessions.control", "data.export"});
  if (!bench) return 1;
  vv::shell::ShownPage small = sessions_state(100), large = sessions_state(10000);
  median_page_frame(*bench, small, 5);  // warm the text formats and WARP
  median_page_frame(*bench, large, 5);
  const vv::bench::FrameFigures empty = median_page_frame(*bench, small, 30, nullptr, false);
  const vv::bench::FrameFigures a = median_page_frame(*bench, small, 30);
  const vv::bench::FrameFigures b = median_page_frame(*bench, large, 30);
  std::printf("stran Seje, gradnja okvirja (glavna nit, brez predstavitve)\n");
  std::printf("  prazen okvir: %.3f ms CPU, %.3f ms stenski cas\n", empty.cpu, empty.wall);
  std::printf("    100 vrstic: %.3f ms CPU, %.3f ms stenski cas\n", a.cpu, a.wall);
  std::printf("  10000 vrstic: %.3f ms CPU, %.3f ms stenski cas\n", b.cpu, b.wall);
  std::printf("  razmerje 10000/100: %.2fx CPU, %.2fx stenski cas\n", b.cpu / a.cpu, b.wall / a.wall);
  return 0;
}
