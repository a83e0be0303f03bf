// Drawing cost of a busy frame on the software rasterizer: 2,000 short text
// runs and 2,000 rounded rectangles into a 1920 x 1080 window, 200 frames.
// Prints the median CPU time per frame and how many text formats were made.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "gfx/renderer.h"
#include "gfx/text.h"

namespace {

double process_cpu_ms() {
  FILETIME c, e, k, u;
  GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u);
  const auto v = [](FILETIME f) { return (static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
  return static_cast<double>(v(k) + v(u)) / 1e4;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  using namespace vv;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  WNDCLASSEXW wc{sizeof wc};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"VvBench";
  RegisterClassExW(&wc);
  const HWND window = CreateWindowExW(0, L"VvBench", L"bench", WS_POPUP, 0, 0, 1920, 1080, nullptr, nullptr,
                                      wc.hInstance, nullptr);
  auto made = gfx::create_device(window, 1920, 1080, 96, false, true);
  if (!made) {
    std::printf("no renderer: %s\n", made.error().message.c_str());
    return 1;
  }
  gfx::Renderer r = std::move(made).value();

  const gfx::TextStyle styles[] = {{12, 400, 0}, {13, 400, 0}, {13, 600, 0}, {11, 400, 3}};
  constexpr int distinct_styles = 4;
  std::vector<std::string> labels;
  for (int i = 0; i < 2000; ++i) labels.push_back("Naprava " + std::to_string(i));

  struct Figures {
    double cpu_ms, wall_ms;
  };
  const auto run = [&](int frames, bool rects, bool texts) {
    std::vector<double> cpu, wall;
    for (int frame = 0; frame < frames; ++frame) {
      const double c0 = process_cpu_ms();
      const auto w0 = std::chrono::steady_clock::now();
      gfx::begin_draw(r);
      r.context->Clear(D2D1::ColorF(0.05f, 0.07f, 0.09f, 1));
      for (int i = 0; i < 2000; ++i) {
        const float x = static_cast<float>((i % 40) * 48), y = static_cast<float>((i / 40) * 21);
        if (rects) gfx::fill_rounded_rect(r, gfx::Rect{x, y, 44, 18}, 6, 0xFF2A3443 + static_cast<std::uint32_t>(i % 7));
        if (texts)
          gfx::draw_text(r, labels[i], gfx::Rect{x + 2, y, 42, 18}, styles[i % distinct_styles], 0xFFF2F5FA,
                         gfx::align_left);
      }
      gfx::end_draw(r);
      gfx::present(r);
      cpu.push_back(process_cpu_ms() - c0);
      wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count());
    }
    return Figures{median(cpu), median(wall)};
  };

  const Figures full = run(200, true, true);
  std::printf("frames: 200 on %s, 1920 x 1080, 2000 texts + 2000 rounded rectangles each\n",
              r.software ? "WARP" : "graphics card");
  std::printf("median CPU time per frame: %.2f ms (median wall time %.2f ms)\n", full.cpu_ms, full.wall_ms);
  std::printf("text formats created: %zu (distinct styles: %d)\n", r.text_formats.size(), distinct_styles);
  // Where the time goes, over fewer frames.
  const Figures rects_only = run(20, true, false), texts_only = run(20, false, true);
  std::printf("of which, 20 frames each: rectangles only %.2f ms CPU, texts only %.2f ms CPU\n", rects_only.cpu_ms,
              texts_only.cpu_ms);
  DestroyWindow(window);
  return r.text_formats.size() <= distinct_styles ? 0 : 2;
}
