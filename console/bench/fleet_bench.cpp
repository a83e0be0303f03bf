// The device list page with 1,000 and with 10,000 devices: main-thread CPU
// time to build one frame (our code and the drawing calls, without
// presenting), and the frames in which the search text or the quick filter
// changed, so the rows are filtered again. Then the wall ("Stena") grouped by
// company with as many single-device companies, where every row is a group.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench_support.h"
#include "fleet/fleet_pages.h"
#include "fleet/wall.h"

namespace {

using vv::fleet::DeviceListState;

using vv::bench::thread_cpu_ms;
using vv::bench::wall_ms;

nlohmann::json device(std::size_t i) {
  char id[32];
  std::snprintf(id, sizeof id, "dev-%06zu", i);
  return {{"id", id},
          {"displayName", std::string("Računalnik ") + id},
          {"hostname", std::string("pc-") + id},
          {"customerName", "Stranka " + std::to_string(i % 40)},
          {"companyName", "Podjetje " + std::to_string(i % 17)},
          {"state", i % 3 ? "Online" : "Offline"},
          {"health", i % 7 ? "Healthy" : "Warning"},
          {"healthScore", 90},
          {"localIp", "10.0.0.1"},
          {"lastSeenAt", "2026-03-06T10:00:00Z"}};
}

struct Page {
  vv::kit::Ui& ui;
  DeviceListState list;
  vv::api::Client client;
  HWND window;
  double frame(const std::function<void()>& before = {}) {
    const double t0 = thread_cpu_ms();
    vv::kit::begin_frame(ui);
    vv::gfx::begin_draw(ui.renderer);
    if (before) before();
    std::optional<vv::pages::ConnectRequest> connect;
    std::optional<vv::fleet::OpenDeviceRequest> open;
    vv::fleet::draw_device_list(ui, list, client, {250, 48, 1130, 812}, connect, open);
    vv::kit::end_frame(ui);
    (void)vv::gfx::end_draw(ui.renderer);
    const double t1 = thread_cpu_ms();
    vv::gfx::present(ui.renderer);
    return t1 - t0;
  }
};

// Median of batches, each run until it holds 200 ms of CPU or 1,000 frames:
// the thread clock ticks every 10-16 ms, so a batch of a few sub-millisecond
// frames reads zero.
double median_frame(Page& p, int batches) {
  std::vector<double> out;
  for (int b = 0; b < batches; ++b) {
    double sum = 0;
    int frames = 0;
    do {
      sum += p.frame();
      ++frames;
    } while (sum < 200 && frames < 1000);
    out.push_back(sum / frames);
  }
  std::sort(out.begin(), out.end());
  return out[out.size() / 2];
}

// The wall time of the filtering itself in a frame where the filter changed, averaged.
double refilter_ms(Page& p, int rounds, const std::function<void(int)>& change) {
  double total = 0;
  for (int i = 0; i < rounds; ++i) {
    change(i);
    const double t0 = wall_ms();
    p.frame();
    total += wall_ms() - t0;
  }
  return total / rounds;
}

nlohmann::json wall_row(std::size_t i) {
  char id[32];
  std::snprintf(id, sizeof id, "dev-%06zu", i);
  return {{"deviceId", id},
          {"deviceName", std::string("Računalnik ") + id},
          {"customerName", "Stranka " + std::to_string(i)},
          {"companyName", "Podjetje " + std::to_string(i)},
          {"online", i % 3 != 0},
          {"health", i % 7 ? "Healthy" : "Warning"},
          {"user", "uporabnik"},
          {"cpu", 20},
          {"ram", 40},
          {"lastSeenAt", "2026-03-06T10:00:00Z"}};
}

// Main-thread CPU of one wall frame: the median of 5 batches, each run until
// it holds 200 ms of CPU (the clock is coarse) or 400 frames.
double wall_frame_ms(vv::kit::Ui& ui, vv::fleet::WallState& w, vv::pages::PageState& page,
                     const std::vector<nlohmann::json>& rows, const vv::api::Client& client, HWND window) {
  const nlohmann::json user = {{"permissions", nlohmann::json::array({"devices.connect"})}};
  std::vector<double> out;
  for (int b = 0; b < 5; ++b) {
    const double t0 = thread_cpu_ms();
    int frames = 0;
    double spent = 0;
    do {
      vv::kit::begin_frame(ui);
      vv::gfx::begin_draw(ui.renderer);
      (void)vv::fleet::draw_wall(ui, w, page, rows, client, user, window, {250, 48, 1130, 812});
      vv::kit::end_frame(ui);
      (void)vv::gfx::end_draw(ui.renderer);
      spent = thread_cpu_ms() - t0;
      ++frames;
    } while (spent < 200 && frames < 400);
    out.push_back(spent / frames);
  }
  std::sort(out.begin(), out.end());
  return out[out.size() / 2];
}

}  // namespace

int main() {
  std::optional<vv::bench::BenchWindow> bench = vv::bench::open_main_bench_window();
  if (!bench) return 1;
  vv::kit::Ui& ui = bench->ui;
  const HWND hwnd = bench->hwnd;
  const vv::api::Client client = vv::bench::unreachable_client();
  if (!client) return 1;

  std::printf("device list page 1130 x 812 DIPs, main-thread CPU per frame without presenting (median of 5 batches):\n");
  double build[2] = {0, 0};
  const std::size_t sizes[2] = {1000, 10000};
  for (int k = 0; k < 2; ++k) {
    Page p{ui, {}, client, hwnd};
    for (std::size_t i = 0; i < sizes[k]; ++i) p.list.rows.push_back(device(i));
    ++p.list.rows_version;
    p.list.loaded = true;
    median_frame(p, 1);  // warm caches
    build[k] = median_frame(p, 5);
    // Direct2D calls of one list frame, rows from their cache; then the rows drawn directly, same run.
    const auto calls_of_frame = [&] {
      const std::uint32_t before = ui.renderer.draw_calls;
      p.frame();
      return ui.renderer.draw_calls - before;
    };
    const std::uint32_t calls = calls_of_frame();
    ui.renderer.row.enabled = false;
    median_frame(p, 1);
    const double direct = median_frame(p, 5);
    const std::uint32_t direct_calls = calls_of_frame();
    ui.renderer.row.enabled = true;
    std::printf("  %zu devices: rows drawn directly (as before): frame %.3f ms CPU, %u Direct2D calls;"
                " rows from their cache: %u calls\n",
                sizes[k], direct, direct_calls, calls);
    const char* words[] = {"r", "ra", "rač", "raču", "račun", "1", "12", "123"};
    const double typing = refilter_ms(p, 8, [&](int i) { p.list.search_text = words[i]; });
    p.list.search_text.clear();
    const double chips = refilter_ms(p, 10, [&](int i) { p.list.quick_filter = i % 5; });
    const double reload = refilter_ms(p, 3, [&](int) { ++p.list.rows_version; });
    // The filtering alone (search index, visible rows, counters), as a frame does it after a change.
    const auto filter_ms = [&](const std::function<void(int)>& change, int rounds) {
      const double t0 = wall_ms();
      for (int i = 0; i < rounds; ++i) {
        change(i);
        const auto& texts = vv::fleet::search_index(p.list.search_index, p.list.rows, p.list.rows_version);
        vv::fleet::DeviceFilter f{vv::fleet::search_query(p.list.search_text), p.list.quick_filter, std::nullopt, false};
        (void)vv::fleet::visible_devices(p.list.visible, p.list.rows, texts, f, p.list.rows_version);
        (void)vv::fleet::fleet_counts(p.list.counts, p.list.rows, p.list.rows_version);
      }
      return (wall_ms() - t0) / rounds;
    };
    const double f_typing = filter_ms([&](int i) { p.list.search_text = words[i % 8]; }, 40);
    p.list.search_text.clear();
    const double f_chip = filter_ms([&](int i) { p.list.quick_filter = i % 5; }, 50);
    const double f_same = filter_ms([](int) {}, 1000);
    const double f_list = filter_ms([&](int) { ++p.list.rows_version; }, 5);
    std::printf("  %zu devices: frame %.3f ms CPU; whole frame after a typed character %.2f ms, after a chip %.2f ms,"
                " after a new list %.2f ms (wall)\n",
                sizes[k], build[k], typing, chips, reload);
    std::printf("  %zu devices, filtering alone: typed character %.3f ms, chip %.3f ms, unchanged frame %.4f ms,"
                " new list (lower-cased texts built) %.2f ms\n",
                sizes[k], f_typing, f_chip, f_same, f_list);
  }
  // The anchor: an empty frame the same way (begin, clear, end; no presenting counted).
  const int anchor_frames = 1000;
  const double anchor = vv::bench::empty_frame_ms(ui, 3, anchor_frames, false);
  std::printf("  anchor: empty frame %.4f ms CPU (median of 3 runs of %d frames); 1,000 devices %.1fx it,"
              " 10,000 devices %.1fx it\n",
              anchor, anchor_frames,
              anchor > 0 ? build[0] / anchor : 0.0, anchor > 0 ? build[1] / anchor : 0.0);
  std::printf("  10,000 / 1,000 frame ratio: %.2f\n", build[0] > 0 ? build[1] / build[0] : 0.0);

  std::printf("wall 1130 x 812 DIPs, one device per company, main-thread CPU per frame without presenting"
              " (median of 5 batches):\n");
  double grouped[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    std::vector<nlohmann::json> rows;
    for (std::size_t i = 0; i < sizes[k]; ++i) rows.push_back(wall_row(i));
    vv::fleet::WallState w;
    vv::pages::PageState page;
    const double flat = wall_frame_ms(ui, w, page, rows, client, hwnd);
    w.wall_by_company = true;
    grouped[k] = wall_frame_ms(ui, w, page, rows, client, hwnd);
    std::printf("  %zu devices: grouped by company %.3f ms CPU (%.1fx the anchor), not grouped %.3f ms\n", sizes[k],
                grouped[k], anchor > 0 ? grouped[k] / anchor : 0.0, flat);
  }
  std::printf("  anchor: empty frame %.4f ms CPU; grouped 10,000 / 1,000 frame ratio: %.2f\n", anchor,
              grouped[0] > 0 ? grouped[1] / grouped[0] : 0.0);
  return 0;
}
