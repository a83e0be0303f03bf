// Draws the page "Seje" (list layout) with 100 and 10,000 loaded rows on WARP
// and prints the main thread's time to build a frame (the page engine and its
// drawing calls, without ending the draw and presenting): the median over
// batches, as CPU time of the thread and as wall time.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "pages/page_engine.h"
#include "shell/page_hooks.h"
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

using Figures = vv::bench::FrameFigures;

// `draw` false: the same frame without the page, for the cost of the frame itself.
Figures median_frame(vv::kit::Ui& ui, vv::shell::ShownPage& s, const vv::api::Client& client, int batches,
                     bool draw = true) {
  std::optional<vv::pages::RequestedAction> requested;
  std::optional<vv::pages::ConnectRequest> connect;
  return vv::bench::median_frame_build(ui, batches, [&] {
    if (draw) vv::shell::draw_page(ui, s, client, {240, 48, 1140, 812}, requested, connect, nullptr);
  });
}

}  // namespace

int main() {
  vv::kit::WindowOptions o;
  o.title = "bench";
  o.size = {1380, 860};
  std::optional<vv::bench::BenchWindow> window = vv::bench::open_bench_window(o, true);
  if (!window) return 1;
  vv::kit::Ui& ui = window->ui;
  const vv::api::Client client = vv::bench::unreachable_client();
  if (!client) return 1;
  {
    std::lock_guard lock(client->token_lock);
    client->user = json{{"permissions", {"sessions.view", "sessions.control", "data.export"}}};
  }
  vv::shell::ShownPage small = sessions_state(100), large = sessions_state(10000);
  median_frame(ui, small, client, 5);  // warm the text formats and WARP
  median_frame(ui, large, client, 5);
  const Figures empty = median_frame(ui, small, client, 30, false);
  const Figures a = median_frame(ui, small, client, 30);
  const Figures b = median_frame(ui, large, client, 30);
  std::printf("stran Seje, gradnja okvirja (glavna nit, brez predstavitve)\n");
  std::printf("  prazen okvir: %.3f ms CPU, %.3f ms stenski cas\n", empty.cpu, empty.wall);
  std::printf("    100 vrstic: %.3f ms CPU, %.3f ms stenski cas\n", a.cpu, a.wall);
  std::printf("  10000 vrstic: %.3f ms CPU, %.3f ms stenski cas\n", b.cpu, b.wall);
  std::printf("  razmerje 10000/100: %.2fx CPU, %.2fx stenski cas\n", b.cpu / a.cpu, b.wall / a.wall);
  return 0;
}
