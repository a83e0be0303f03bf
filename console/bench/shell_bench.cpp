// The main window's frame with 1,000 and with 10,000 devices loaded, on the
// device list and on the dashboard: main-thread CPU time per frame, split into
// building the frame (our code and the drawing calls) and presenting it. Then
// an idle main window: frames and CPU over 30 s of its 1 s timer.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "shell/main_frame.h"
#include "pages/nav_rules.h"

namespace {

using vv::shell::Clock;
using vv::shell::ShellState;

using vv::bench::thread_cpu_ms;

nlohmann::json device(std::size_t i) {
  char id[32], mac[18];
  std::snprintf(id, sizeof id, "dev-%06zu", i);
  std::snprintf(mac, sizeof mac, "02:00:%02zx:%02zx:%02zx:01", (i >> 16) & 0xff, (i >> 8) & 0xff, i & 0xff);
  return {{"id", id},         {"displayName", std::string("Računalnik ") + id},
          {"hostname", id},   {"customerId", "c" + std::to_string(i % 40)},
          {"customerName", "Stranka " + std::to_string(i % 40)},
          {"primaryMac", mac}, {"state", i % 3 ? "Online" : "Offline"},
          {"health", i % 7 ? "Healthy" : "Warning"}, {"cpuPercent", i % 100},
          {"lastSeenAt", "2026-03-06T10:00:00Z"}};
}

// A state whose start requests have all been answered, so the frame only draws.
void settle(ShellState& s, std::size_t devices, const char* page) {
  s.device_list.rows.clear();
  for (std::size_t i = 0; i < devices; ++i) s.device_list.rows.push_back(device(i));
  s.device_list.loaded = true;
  s.notifications_requested = true;
  s.ravik_panel.last_status = Clock::now() + std::chrono::hours(1);
  s.dashboard = nlohmann::json{{"totalDevices", devices}, {"activeSessions", 3}};
  s.monitor_fetched_at = Clock::now() + std::chrono::hours(1);
  s.nav_index = *vv::pages::nav_position(vv::pages::nav_table, page);
}

struct Split {
  double build = 0, present = 0;
  double calls = 0;  // Direct2D drawing calls on the frame, per frame
};

// Median over batches of fifty frames (the CPU clock ticks every 10-16 ms,
// and a settled frame takes a few).
Split measure(ShellState& s, vv::kit::Ui& ui, int batches) {
  constexpr int batch = 50;
  std::vector<double> build, present;
  const std::uint32_t calls = ui.renderer.draw_calls;
  for (int b = 0; b < batches; ++b) {
    double built = 0, shown = 0;
    for (int i = 0; i < batch; ++i) {
      const double t0 = thread_cpu_ms();
      vv::kit::begin_frame(ui);
      vv::gfx::begin_draw(ui.renderer);
      vv::shell::main_frame(s, ui);
      vv::kit::draw_toasts(ui);
      vv::kit::end_frame(ui);
      const double t1 = thread_cpu_ms();
      vv::gfx::end_draw(ui.renderer);
      vv::gfx::present(ui.renderer);
      const double t2 = thread_cpu_ms();
      built += t1 - t0;
      shown += t2 - t1;
    }
    build.push_back(built / batch);
    present.push_back(shown / batch);
  }
  std::sort(build.begin(), build.end());
  std::sort(present.begin(), present.end());
  return {build[build.size() / 2], present[present.size() / 2],
          static_cast<double>(ui.renderer.draw_calls - calls) / (batches * batch)};
}

}  // namespace

int main(int argc, char** argv) {
  // --idle: only the idle part, for looking at what a tick does.
  const bool idle_only = argc > 1 && std::string(argv[1]) == "--idle";
  std::optional<vv::bench::BenchWindow> bench = vv::bench::open_main_bench_window();
  if (!bench) return 1;
  vv::kit::Ui& ui = bench->ui;
  const HWND hwnd = bench->hwnd;
  const vv::api::Client client = vv::bench::unreachable_client();
  if (!client) return 1;
  vv::settings::Settings settings;
  ShellState s;
  vv::shell::init_shell_state(s, client, settings, Clock::now());
  s.window = hwnd;

  if (!idle_only) {
    std::printf("main window 1380 x 860, main-thread CPU per frame (median of batches of 50):\n");
    for (const char* page : {"Naprave", "Pregled"}) {
      Split at[2];
      const std::size_t sizes[2] = {1000, 10000};
      for (int k = 0; k < 2; ++k) {
        settle(s, sizes[k], page);
        measure(s, ui, 3);  // warm caches
        at[k] = measure(s, ui, 20);
      }
      // The anchors in the same minutes: an empty frame (begin, clear, end), not
      // presented and presented. The ratios take the whole frame, build and
      // present: Wine's drawing waits in whichever of them comes first.
      const double empty = vv::bench::empty_frame_ms(ui, 3, 1000, false);
      const double empty_shown = vv::bench::empty_frame_ms(ui, 3, 300, true);
      const double whole[2] = {at[0].build + at[0].present, at[1].build + at[1].present};
      std::printf("  %s: 1,000 devices build %.3f ms, present %.3f ms; 10,000 devices build %.3f ms, present %.3f ms"
                  " (%.0f drawing calls a frame); 10,000 / 1,000 %.2f; anchor: empty frame %.4f ms (presented %.4f ms),"
                  " 10,000 / empty %.1f (/ empty presented %.1f)\n",
                  page, at[0].build, at[0].present, at[1].build, at[1].present, at[1].calls,
                  whole[0] > 0 ? whole[1] / whole[0] : 0.0, empty, empty_shown, empty > 0 ? whole[1] / empty : 0.0,
                  empty_shown > 0 ? whole[1] / empty_shown : 0.0);
    }

    // Our own steps alone (polls, slots, rules), without the drawing calls.
    for (std::size_t n : {std::size_t{100}, std::size_t{10000}}) {
      settle(s, n, "Pregled");
      const int rounds = 20000;
      const double t0 = thread_cpu_ms();
      for (int i = 0; i < rounds; ++i) vv::shell::frame_requests(s, ui, Clock::now());
      std::printf("  frame steps without drawing, %zu devices: %.4f ms per frame\n", n, (thread_cpu_ms() - t0) / rounds);
    }
  }

  // Idle: the real loop with the 1 s timer, closed from another thread. First
  // as the main window runs it (a tick draws only when what it shows changed),
  // then with every tick drawn, and beside them an empty frame drawn and presented.
  // The page change fades in over a quarter of a second; idle starts once it has.
  settle(s, 10000, "Naprave");
  Sleep(400);
  measure(s, ui, 1);
  struct Idle {
    ShellState* s;
    int frames = 0;
  };
  struct IdleRun {
    int frames = 0;
    double thread_ms = 0, process_ms = 0, wall_ms = 0;
  };
  const auto idle_run = [&](bool checks, DWORD ms) {
    Idle idle{&s};
    vv::kit::window_state(hwnd)->timer_checks = checks;
    SetTimer(hwnd, 1, 1000, nullptr);
    std::thread closer([hwnd, ms] {
      Sleep(ms);
      PostMessageW(hwnd, WM_CLOSE, 0, 0);
    });
    IdleRun out;
    const double t0 = thread_cpu_ms(), p0 = vv::bench::process_cpu_ms(), w0 = vv::bench::wall_ms();
    vv::kit::run_window(ui, &idle, [](void* data, vv::kit::Ui& u) {
      auto* i = static_cast<Idle*>(data);
      if (!u.renderer.dry) ++i->frames;
      return vv::shell::main_frame(*i->s, u);
    });
    out.thread_ms = thread_cpu_ms() - t0;
    out.process_ms = vv::bench::process_cpu_ms() - p0;
    out.wall_ms = vv::bench::wall_ms() - w0;
    out.frames = idle.frames;
    closer.join();
    KillTimer(hwnd, 1);
    vv::kit::window_state(hwnd)->close_requested = false;
    return out;
  };
  // The window first draws what it had pending since it was made; the idle
  // figure is what it costs once that is on the screen.
  const IdleRun pending = idle_run(true, 2000);
  const IdleRun quiet = idle_run(true, 30000);
  const IdleRun every = idle_run(false, 10000);
  const int anchor_frames = 1000;
  const double empty = vv::bench::empty_frame_ms(ui, 1, anchor_frames, true);
  const auto share = [](double cpu, double wall) { return wall > 0 ? 100.0 * cpu / wall : 0.0; };
  std::printf("idle main window, 10,000 devices, %.1f s (after %d pending frames drawn): %d frames drawn,"
              " main thread %.1f ms CPU (%.2f %% of a core), process %.1f ms (%.2f %%)\n",
              quiet.wall_ms / 1000, pending.frames, quiet.frames, quiet.thread_ms, share(quiet.thread_ms, quiet.wall_ms),
              quiet.process_ms, share(quiet.process_ms, quiet.wall_ms));
  std::printf("  every tick drawn, %.1f s: %d frames, main thread %.2f %% of a core, process %.2f %%\n",
              every.wall_ms / 1000, every.frames, share(every.thread_ms, every.wall_ms),
              share(every.process_ms, every.wall_ms));
  std::printf("  anchor: an empty frame drawn and presented %.4f ms main-thread CPU (%d frames);"
              " the idle window's main thread %.0f empty frames a second\n",
              empty, anchor_frames, empty > 0 ? quiet.thread_ms / (quiet.wall_ms / 1000) / empty : 0.0);
  return 0;
}
