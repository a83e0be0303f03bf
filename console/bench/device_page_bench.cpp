// Draws the device page on WARP and prints the main thread's time to build a
// frame (header, tab strip and tab, without ending the draw and presenting),
// measured as the page benchmark does: CPU time of the thread and wall time,
// for the overview and for the files tab with 10,000 entries, beside the same
// page on a tab that draws only a button. The three take turns batch by batch,
// so a busy machine weighs on each alike; the figures are the medians over the
// rounds, with the lowest and highest ratio of a round, and the Direct2D calls
// of one frame. The pointer is away and no input comes: each page is settled,
// as it is in every frame drawn between a technician's inputs.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "device/page_state.h"
#include "page_bench_setup.h"

namespace {

using json = nlohmann::json;

vv::shell::ShownPage device_state(std::size_t tab, std::size_t entries) {
  vv::shell::ShownPage s = vv::shell::new_shown_page(*vv::pages::find_page("device"));
  s.initialised = true;
  s.device_id = "dev-1";
  s.device_title = "Pisarna 1";
  s.device_tab = tab;
  s.device.overview_loaded = true;  // the records' requests are not part of a frame
  s.device.places = {{"Namizje", "C:\\Users\\Ana\\Desktop"}, {"C:\\", "C:\\"}};
  s.device.current_path = "C:\\Users\\Ana\\Desktop";
  for (std::size_t i = 0; i < entries; ++i)
    s.device.file_entries.push_back(json{{"name", "datoteka-" + std::to_string(i) + ".txt"},
                                         {"fullPath", "C:\\Users\\Ana\\Desktop\\datoteka-" + std::to_string(i) + ".txt"},
                                         {"isDirectory", i < 50},
                                         {"sizeBytes", i * 1000},
                                         {"modified", "2026-03-05T09:07:31Z"}});
  s.device.file_table.selected = entries / 2;
  s.device.file_table.scroll_y = static_cast<float>(entries) * 44 / 2;
  return s;
}

const json record = json::parse(R"({"summary":{"displayName":"Pisarna 1","state":"Online","lastSeenAt":"2026-03-06T10:00:00Z",
  "osName":"Windows 11","agentVersion":"2.4.1","tags":["technician-workstation"]},"connected":true,
  "osVersion":"23H2","osBuild":"22631","cpuModel":"Intel Core i5","cpuCores":4,"cpuLogicalProcessors":8,
  "ramBytes":17179869184,"monitorCount":2,"manufacturer":"Dell","model":"OptiPlex","serialNumber":"X1",
  "publicIp":"1.2.3.4","primaryMac":"AA:BB","localNetworks":[{"ip":"10.0.0.5","mask":"255.255.255.0",
  "network":"10.0.0.0","gateway":"10.0.0.1","dns":"10.0.0.1"}],"gpus":["Intel UHD"],
  "disks":[{"name":"C:","freeBytes":1073741824,"totalBytes":536870912000,"health":"OK"}],
  "networkAdapters":[{"name":"Ethernet","kind":"LAN","mac":"AA:BB","gateway":"10.0.0.1"}]})");

}  // namespace

namespace {

struct Series {
  std::vector<double> cpu, wall, ratio;
  std::uint32_t calls = 0;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  using vv::bench::median_page_frame;
  std::optional<vv::bench::PageBench> bench = vv::bench::open_page_bench({"devices.view", "devices.edit", "files.download"});
  if (!bench) return 1;
  // "Diagnostika" before a run draws one button: the page's header and strip, nearly alone.
  vv::shell::ShownPage empty = device_state(13, 0), overview = device_state(0, 0), files = device_state(9, 10000);
  vv::shell::ShownPage* pages[3] = {&empty, &overview, &files};
  Series series[3];
  vv::gfx::Renderer& r = bench->window.ui.renderer;
  for (int k = 0; k < 3; ++k) {
    median_page_frame(*bench, *pages[k], 5, &record);  // warm up
    const std::uint32_t before = r.draw_calls;
    median_page_frame(*bench, *pages[k], 1, &record, true, 1);
    series[k].calls = r.draw_calls - before;
  }
  constexpr int rounds = 15, frames = 30;  // the thread clock ticks coarsely: long batches
  for (int round = 0; round < rounds; ++round) {
    for (int k = 0; k < 3; ++k) {
      const vv::bench::FrameFigures f = median_page_frame(*bench, *pages[k], 1, &record, true, frames);
      series[k].cpu.push_back(f.cpu);
      series[k].wall.push_back(f.wall);
    }
    for (int k = 1; k < 3; ++k)
      series[k].ratio.push_back(series[0].cpu.back() > 0 ? series[k].cpu.back() / series[0].cpu.back() : 0);
  }
  const double anchor = median(series[0].cpu);
  std::printf("stran naprave, gradnja okvirja (glavna nit, brez predstavitve)\n");
  std::printf("  prazna stran naprave: %.3f ms CPU, %.3f ms stenski cas, %u klicev\n", anchor, median(series[0].wall),
              series[0].calls);
  const char* names[3] = {"", "Pregled", "Datoteke, 10000 vnosov"};
  for (int k = 1; k < 3; ++k) {
    const auto [lo, hi] = std::minmax_element(series[k].ratio.begin(), series[k].ratio.end());
    const double c = median(series[k].cpu);
    std::printf("  %s: %.3f ms CPU, %.3f ms stenski cas, %u klicev (%.2fx CPU; po krogih %.2fx-%.2fx)\n", names[k], c,
                median(series[k].wall), series[k].calls, anchor > 0 ? c / anchor : 0, *lo, *hi);
  }
  return 0;
}
