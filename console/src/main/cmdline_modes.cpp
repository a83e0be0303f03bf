#include "main/cmdline_modes.h"

#include <windows.h>

#include <chrono>
#include <cstdio>

#include "base/file.h"
#include "base/utf.h"
#include "log/log.h"
#include "gfx/renderer.h"
#include "kit/window.h"
#include "main/bench_file.h"
#include "main/main.h"
#include "main/std_streams.h"

namespace vv::main {

void print_package_info() { write_stdout(package_info_line()); }

void run_fps_source(const std::vector<std::wstring>& args) {
  const auto monitor = fastest_monitor();
  if (!monitor) return;
  kit::WindowOptions options;
  options.title = "FPS source";
  options.size = {100, 100};
  options.popup = true;
  auto window = kit::create_window(options);
  if (!window) return;
  const int w = (monitor->right - monitor->left) / 2;
  const int h = monitor->bottom - monitor->top - 40;
  SetWindowPos(*window, HWND_TOP, monitor->left, monitor->top, w, h, SWP_SHOWWINDOW);
  auto created = gfx::create_renderer(*window, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), 96.0f, false);
  if (!created) return;
  gfx::Renderer r = std::move(created).value();

  const std::uint64_t seconds = fps_source_seconds(args.size() > 2 ? narrow(args[2]) : std::string());
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  auto window_start = start;
  std::uint32_t n = 0;
  std::uint64_t m = 0;
  log::event("source monitor " + std::to_string(monitor->refresh_hz) + " Hz");
  const std::uint32_t width = static_cast<std::uint32_t>(w);
  for (;;) {
    if (static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(clock::now() - start).count()) >= seconds)
      return;  // the renderer goes with r; the window stays until the process ends
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    ++n;
    gfx::begin_draw(r);
    const std::uint32_t bg = n * 3635633u;
    r.context->Clear(D2D1::ColorF(((bg >> 16) & 63) / 255.0f, ((bg >> 8) & 63) / 255.0f, (bg & 63) / 255.0f, 1.0f));
    for (std::uint32_t k = 0; k < 80; ++k) {
      // A stripe's colour is the low 24 bits of c as red, green and blue bytes.
      const std::uint32_t c = 403u * (n + k);
      const float x = static_cast<float>((k * width) / 80);
      gfx::fill_rect(r, {x, 0, static_cast<float>(width / 80), static_cast<float>(h)}, 0xFF000000u | (c & 0xFFFFFFu));
    }
    (void)gfx::end_draw(r);
    gfx::present(r);
    ++m;
    const double elapsed = std::chrono::duration<double>(clock::now() - window_start).count();
    if (elapsed >= 1.0) {
      char line[64];
      std::snprintf(line, sizeof line, "source %.1f fps", static_cast<double>(m) / elapsed);
      log::event(line);
      window_start = clock::now();
      m = 0;
    }
  }
}

void run_bench_decode(const std::vector<std::wstring>& args) {
  const std::wstring path = args.size() > 2 ? args[2] : L"";
  auto file = files::File::open_read(path);
  if (!file) return;
  std::string bytes;
  std::vector<char> buf(1 << 20);
  while (bytes.size() <= bench_file_limit) {
    auto got = file->read(buf.data(), std::min<std::size_t>(buf.size(), bench_file_limit + 1 - bytes.size()));
    if (!got) {
      log::event("Datoteke H.264 ni mogoče prebrati.");
      return;
    }
    if (*got == 0) break;
    bytes.append(buf.data(), *got);
  }
  if (!split_bench_records(bytes)) {
    log::event("Neveljavna datoteka H.264.");
    return;
  }
  // The H.264 decoder arrives with the remote sessions; until then this is where the mode ends.
  log::event("Dekodirnik H.264 ni na voljo.");
}

}  // namespace vv::main
