// Draws the page "Seje" (list layout) with 100 and 10,000 loaded rows on WARP
// and prints the main thread's time to build a frame (the page engine and its
// drawing calls, without ending the draw and presenting): the median over
// batches, as CPU time of the thread and as wall time. Then the page "Omrežje"
// with a hostile site of 30 and of 3,000 devices, beside an empty frame.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "network/network_page.h"
#include "network/page_workers.h"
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

// Half the devices in one uplink chain, half under one switch, and the odd
// records a server may send: no objects, repeated, missing and numeric ids,
// uplinks to itself and to each other, a name of 3,000 letters.
json hostile_site(std::size_t devices) {
  json list = json::array({json{{"id", "r"}, {"kind", "router"}, {"ip", "10.0.0.1"}, {"isKey", true}},
                           json{{"id", "sw"}, {"kind", "switch"}, {"ip", "10.0.0.2"}, {"uplinkId", "r"}},
                           5, "naprava", nullptr,
                           json{{"id", "dup"}, {"name", "Prva"}}, json{{"id", "dup"}, {"name", "Druga"}},
                           json{{"name", "Brez id"}}, json{{"id", 42}, {"name", "Številka"}},
                           json{{"id", "self"}, {"uplinkId", "self"}},
                           json{{"id", "a"}, {"uplinkId", "b"}}, json{{"id", "b"}, {"uplinkId", "a"}},
                           json{{"id", "long"}, {"name", std::string(3000, 'n')}, {"isKey", true}}});
  for (std::size_t i = 0; i < devices / 2; ++i)
    list.push_back(json{{"id", "c" + std::to_string(i)},
                        {"uplinkId", i ? "c" + std::to_string(i - 1) : std::string("r")},
                        {"name", "Veriga " + std::to_string(i)},
                        {"ip", "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1)},
                        {"online", i % 3 != 0},
                        {"openPorts", i % 10 ? json::array() : json::array({80})}});
  for (std::size_t i = 0; list.size() < devices; ++i)
    list.push_back(json{{"id", "s" + std::to_string(i)},
                        {"uplinkId", "sw"},
                        {"kind", i % 4 ? "printer" : "camera"},
                        {"ip", "10.2." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1)},
                        {"online", i % 5 != 0}});
  return list;
}

vv::network::NetworkPageState network_state(std::size_t devices) {
  vv::network::NetworkPageState s;
  s.fetched = true;  // loaded: no fetch
  s.sites = json::array({json{{"id", "site"}, {"name", "Lokacija"}, {"probeOnline", true}, {"deviceCount", devices}}});
  vv::network::set_devices(s, hostile_site(devices));
  vv::network::select_site_device(s, 13);  // the panel open on the device of the long name
  return s;
}

vv::bench::FrameFigures median_network_frame(vv::bench::PageBench& b, vv::network::NetworkPageState& s, int batches) {
  std::optional<vv::network::NetPageRequest> request;
  vv::settings::Settings settings;
  return vv::bench::median_frame_build(b.window.ui, batches, [&] {
    vv::network::draw_network_page(b.window.ui, {240, 48, 1140, 812}, s, b.client, b.window.hwnd, request, settings);
  });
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

  vv::network::NetworkPageState few = network_state(30), many = network_state(3000);
  median_network_frame(*bench, few, 1);  // warm
  median_network_frame(*bench, many, 1);
  const double anchor = vv::bench::empty_frame_ms(bench->window.ui, 3, 1000, false);
  const vv::bench::FrameFigures n1 = median_network_frame(*bench, few, 5);
  const vv::bench::FrameFigures n2 = median_network_frame(*bench, many, 5);
  std::printf("stran Omrežje, sovražna lokacija (glavna nit, brez predstavitve)\n");
  std::printf("  sidro, prazen okvir: %.4f ms CPU\n", anchor);
  std::printf("    30 naprav: %.3f ms CPU (%.1fx sidro), %.3f ms stenski cas\n", n1.cpu,
              anchor > 0 ? n1.cpu / anchor : 0.0, n1.wall);
  std::printf("  3000 naprav: %.3f ms CPU (%.1fx sidro), %.3f ms stenski cas\n", n2.cpu,
              anchor > 0 ? n2.cpu / anchor : 0.0, n2.wall);
  std::printf("  razmerje 3000/30: %.2fx CPU, %.2fx stenski cas\n", n1.cpu > 0 ? n2.cpu / n1.cpu : 0.0,
              n1.wall > 0 ? n2.wall / n1.wall : 0.0);
  return 0;
}
