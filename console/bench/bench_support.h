#pragma once
// What the drawing benchmarks share: the clocks they read and the hidden
// window with its renderer and toolkit context.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/api.h"
#include "gfx/renderer.h"
#include "kit/ui.h"
#include "kit/window.h"

namespace vv::bench {

// The screen message that announces a w x h H.264 picture: kind 1, the two
// sizes little-endian, and the codec byte last.
inline std::string h264_screen_message(std::uint32_t w, std::uint32_t h) {
  std::string screen(19, '\0');
  screen[0] = 1;
  for (int i = 0; i < 4; ++i) {
    screen[1 + i] = static_cast<char>((w >> (8 * i)) & 0xFF);
    screen[5 + i] = static_cast<char>((h >> (8 * i)) & 0xFF);
  }
  screen[18] = 1;
  return screen;
}

inline double filetime_ms(FILETIME kernel, FILETIME user) {
  auto ticks = [](FILETIME f) { return (static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
}

// CPU time of this thread; the clock ticks coarsely, so frames are timed in batches.
inline double thread_cpu_ms() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  return filetime_ms(kernel, user);
}

// CPU time of the whole process, so WARP's own threads count too.
inline double process_cpu_ms() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  return filetime_ms(kernel, user);
}

inline double wall_ms() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

struct BenchWindow {
  HWND hwnd = nullptr;
  kit::Ui ui;
};

// A hidden window with its renderer, on WARP when `software` is set, else as
// the console makes it. A failure is printed and gives nothing.
inline std::optional<BenchWindow> open_bench_window(const kit::WindowOptions& options, bool software) {
  SetEnvironmentVariableW(L"KX_HIDDEN", L"1");
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  auto hwnd = kit::create_window(options);
  if (!hwnd) {
    std::printf("okno: %s\n", hwnd.error().message.c_str());
    return std::nullopt;
  }
  const kit::WindowState* ws = kit::window_state(*hwnd);
  const auto w = static_cast<std::uint32_t>(ws->client_size.w), h = static_cast<std::uint32_t>(ws->client_size.h);
  auto r = software ? gfx::create_device(*hwnd, w, h, ws->dpi, false, true)
                    : gfx::create_renderer(*hwnd, w, h, ws->dpi, false);
  if (!r) {
    std::printf("risanje: %s\n", r.error().message.c_str());
    return std::nullopt;
  }
  return BenchWindow{*hwnd, kit::new_ui(std::move(*r), kit::palette_dark)};
}

// The main window as the console opens it, with a data folder of its own so
// that a benchmark never touches the technician's settings.
inline std::optional<BenchWindow> open_main_bench_window() {
  SetEnvironmentVariableW(L"RUVEDIRADORUZ_ADMIN_DATA", L"C:\\vv-bench-data");
  CreateDirectoryW(L"C:\\vv-bench-data", nullptr);
  return open_bench_window(
      kit::WindowOptions{"Velostran Vuvi Reriziv", {900, 560}, {1380, 860}, false, false, true, true}, false);
}

// A client of an address where nothing answers: pages draw, no request gets through.
inline api::Client unreachable_client() {
  auto client = api::connect("http://127.0.0.1:9");
  if (!client) {
    std::printf("odjemalec: %s\n", client.error().message.c_str());
    return nullptr;
  }
  return std::move(client).value();
}

// The anchor the drawing figures are printed beside: main-thread CPU of one
// empty frame (begin, clear, end), the median of `batches` runs of `frames`
// frames each. The thread clock ticks every 10-16 ms, so a batch must be long
// (about a thousand frames) for a sub-millisecond frame to show at all.
inline double empty_frame_ms(kit::Ui& ui, int batches, int frames, bool presented) {
  std::vector<double> out;
  for (int b = 0; b < batches; ++b) {
    const double t0 = thread_cpu_ms();
    for (int i = 0; i < frames; ++i) {
      kit::begin_frame(ui);
      gfx::begin_draw(ui.renderer);
      ui.renderer.context->Clear(D2D1::ColorF(0, 0, 0, 1));
      kit::end_frame(ui);
      (void)gfx::end_draw(ui.renderer);
      if (presented) gfx::present(ui.renderer);
    }
    out.push_back((thread_cpu_ms() - t0) / frames);
    if (!presented) gfx::present(ui.renderer);
  }
  std::sort(out.begin(), out.end());
  return out[out.size() / 2];
}

// The main thread's cost of building one frame around `draw` (begin, clear,
// draw, end; without ending the draw and presenting): the median over
// `batches` batches of `batch` frames, as thread CPU and as wall time.
struct FrameFigures {
  double cpu = 0, wall = 0;
};
template <class Draw>
FrameFigures median_frame_build(kit::Ui& ui, int batches, Draw draw, int batch = 10) {
  std::vector<double> cpu, wall;
  for (int b = 0; b < batches; ++b) {
    double c = 0, w = 0;
    for (int i = 0; i < batch; ++i) {
      const double c0 = thread_cpu_ms(), w0 = wall_ms();
      kit::begin_frame(ui);
      gfx::begin_draw(ui.renderer);
      ui.renderer.context->Clear(D2D1::ColorF(0.05f, 0.07f, 0.09f));
      draw();
      kit::end_frame(ui);
      c += thread_cpu_ms() - c0;
      w += wall_ms() - w0;
      (void)gfx::end_draw(ui.renderer);
    }
    cpu.push_back(c / batch);
    wall.push_back(w / batch);
  }
  std::sort(cpu.begin(), cpu.end());
  std::sort(wall.begin(), wall.end());
  return {cpu[cpu.size() / 2], wall[wall.size() / 2]};
}

}  // namespace vv::bench
