/*
 * Runs the command-line modes that print package data, show a moving picture as a capture source,
 * or measure H.264 decoding. The benchmark reads the whole file, cuts it into access units and
 * decodes them twice: first without display, for pure decoder speed and a checksum, then through
 * upload, drawing and presenting in a window. The second pass relies on the first for the picture
 * size. Both window modes pump their own messages, since no other message loop runs here.
 */
#include "main/cmdline_modes.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>

#include <dxgi1_5.h>

#include "base/file.h"
#include "base/hash.h"
#include "base/utf.h"
#include "log/log.h"
#include "gfx/renderer.h"
#include "h264dec/h264dec.h"
#include "kit/palette.h"
#include "kit/ui_window.h"
#include "kit/window.h"
#include "main/bench_file.h"
#include "main/main.h"
#include "main/std_streams.h"
#include "remote/video_pipeline.h"

namespace vv::main {

void print_package_info() { write_stdout(package_info_line()); }

// Draws as fast as presenting allows until the time is up, logging the achieved rate about once a
// second. It returns silently when there is no monitor or the window does not open.
void run_fps_source(const std::vector<std::wstring>& args) {
  const auto monitor = fastest_monitor();
  if (!monitor) return;
  kit::WindowOptions options;
  options.title = "FPS source";
  options.size = {100, 100};
  options.popup = true;
  auto opened = kit::UiWindow::open(options, kit::palette_dark);
  if (!opened) return;
  // The window takes the left half of the monitor and stops 40 pixels above its bottom edge: 1920
  // x 1080 gives 960 x 1040.
  const int w = (monitor->right - monitor->left) / 2;
  const int h = monitor->bottom - monitor->top - 40;
  SetWindowPos(opened->hwnd(), HWND_TOP, monitor->left, monitor->top, w, h, SWP_SHOWWINDOW);
  // Pixels as DIPs: the stripes are measured in pixels of the picture.
  gfx::Renderer& r = opened->ui().renderer;
  gfx::resize(r, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), 96.0f);

  // args[0] is the program and args[1] the mode, so the duration is args[2]; without it the empty
  // text gives 30 seconds. A duration of 0 returns before the first picture.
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
      return;
    MSG msg;
    // The queue is drained before each picture without blocking, so an idle queue does not slow
    // the drawing.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    ++n;
    gfx::begin_draw(r);
    // The background changes with each picture, and six bits per channel keep it dark, at most 63
    // of 255. For n = 1 the product is 0x3779B1, which gives red 55, green 57 and blue 49.
    const std::uint32_t bg = n * 3635633u;
    r.context->Clear(D2D1::ColorF(((bg >> 16) & 63) / 255.0f, ((bg >> 8) & 63) / 255.0f, (bg & 63) / 255.0f, 1.0f));
    // The colour depends on n + k, so stripe k takes the colour stripe k + 1 had one picture
    // earlier and the pattern moves left by one stripe per picture. With a width of 960 each
    // stripe is 12 pixels wide and the last starts at 948.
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
    // Dividing by the measured time, not by one second, keeps the rate right when a picture
    // overruns the window: 61 pictures in 1.02 s are 59.8 fps.
    if (elapsed >= 1.0) {
      char line[64];
      std::snprintf(line, sizeof line, "source %.1f fps", static_cast<double>(m) / elapsed);
      log::event(line);
      window_start = clock::now();
      m = 0;
    }
  }
}

namespace {

void pump_messages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Zero elapsed time gives "0.0" instead of a division by zero.
std::string rate(std::uint64_t count, double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds > 0 ? static_cast<double>(count) / seconds : 0.0);
  return text;
}

// The test window's full path: decode, upload, draw and present every picture.
void bench_full_path(const std::vector<std::string_view>& units, const h264dec::Nv12Frame& last) {
  kit::WindowOptions options;
  options.title = "bench";
  options.size = {1280, 720};
  auto opened = kit::UiWindow::open(options, kit::palette_dark);
  if (!opened) {
    log::event("Testnega okna ni mogoče odpreti.");
    return;
  }
  const HWND hwnd = opened->hwnd();
  const kit::WindowState* state = opened->state();
  gfx::Renderer& r = opened->ui().renderer;
  kit::show_window(hwnd);
  // Without a pipeline or a second decoder the full path cannot run: say which.
  auto pipeline = remote::create_video_pipeline(r.device.Get());
  if (!pipeline || !remote::resize_textures(*pipeline, r.device.Get(), r.immediate.Get(),
                                            static_cast<std::uint32_t>(last.width),
                                            static_cast<std::uint32_t>(last.height))) {
    log::event("Napaka izrisa H.264.");
    return;
  }
  auto decoder = h264dec::create_decoder();
  if (!decoder) {
    log::event("Dekodirnik H.264 ni na voljo.");
    return;
  }
  decoder->lend = true;  // as a session decodes

  // Taken once before the loop, so resizing the window during the run does not change the drawn
  // rectangle.
  const remote::DrawRect rect{0, 0, static_cast<float>(state->client_size.w), static_cast<float>(state->client_size.h)};
  // DXGI accepts the tearing flag only with sync interval 0, as used below, and on a swap chain
  // created for it. Interval 0 keeps Present from waiting for the vertical blank, which would cap
  // the measured rate.
  const UINT present_flags = r.tearing ? DXGI_PRESENT_ALLOW_TEARING : 0;
  h264dec::Nv12Frame frame;
  std::uint64_t shown = 0;
  const auto start = std::chrono::steady_clock::now();
  for (std::string_view unit : units) {
    pump_messages();
    auto got = h264dec::decode(*decoder, unit, frame);
    if (!got) {
      log::event("Napaka dekodiranja H.264.");
      // Leaves only the loop, so the pictures shown so far are still reported.
      break;
    }
    // A unit can decode without giving a picture; it is neither drawn nor counted.
    if (!*got) continue;
    if (!remote::upload_frame(*pipeline, r.device.Get(), r.immediate.Get(), frame) ||
        !remote::draw_picture(*pipeline, r, rect, remote::Sampler::Linear)) {
      log::event("Napaka izrisa H.264.");
      break;
    }
    (void)r.swap_chain->Present(0, present_flags);
    if (r.composition) (void)r.composition->Commit();
    ++shown;
  }
  const double elapsed = seconds_since(start);
  log::event("decode + upload + draw + present: " + std::to_string(shown) + " pictures, " + rate(shown, elapsed) +
             " fps, tearing " + (r.tearing ? "true" : "false"));
}

}  // namespace

void run_bench_decode(const std::vector<std::wstring>& args) {
  const std::wstring path = args.size() > 2 ? args[2] : L"";
  auto file = files::File::open_read(path);
  if (!file) return;
  std::string bytes;
  std::vector<char> buf(1 << 20);
  while (bytes.size() <= bench_file_limit) {
    // Reads at most one byte past the limit. That extra byte is enough for split_bench_records to
    // refuse an oversized file, and memory use stays bounded.
    auto got = file->read(buf.data(), std::min<std::size_t>(buf.size(), bench_file_limit + 1 - bytes.size()));
    if (!got) {
      log::event("Datoteke H.264 ni mogoče prebrati.");
      return;
    }
    if (*got == 0) break;
    bytes.append(buf.data(), *got);
  }
  // The units are views into bytes, which must stay unchanged until bench_full_path returns.
  const auto units = split_bench_records(bytes);
  if (!units) {
    log::event("Neveljavna datoteka H.264.");
    return;
  }
  auto decoder = h264dec::create_decoder();
  if (!decoder) {
    log::event("Dekodirnik H.264 ni na voljo.");
    return;
  }
  decoder->lend = true;  // as a session decodes

  h264dec::Nv12Frame frame;
  std::uint64_t pictures = 0, most_held = 0;
  const auto start = std::chrono::steady_clock::now();
  for (std::string_view unit : *units) {
    auto got = h264dec::decode(*decoder, unit, frame);
    if (!got) {
      log::event("Napaka dekodiranja H.264.");
      return;
    }
    if (*got) {
      ++pictures;
      // At 60 pictures a second each held picture costs 1000 / 60 ms, so a maximum of 3 is logged
      // below as 50.0 ms.
      most_held = std::max(most_held, h264dec::held_pictures(*decoder));
    }
  }
  const double elapsed = seconds_since(start);
  // Chains the rows of the picture left in frame, luma first, then half as many rows of
  // interleaved chroma. Hashing row by row takes only the visible width and leaves out any
  // padding: 1280 x 720 covers 1080 rows of 1280 bytes. Without a picture the checksum stays at
  // the basis.
  std::uint64_t checksum = fnv1a64_basis;
  if (pictures > 0) {
    for (std::uint64_t r = 0; r < frame.height; ++r)
      checksum = fnv1a64({reinterpret_cast<const char*>(h264dec::luma_row(frame, r)), frame.width}, checksum);
    for (std::uint64_t r = 0; r < frame.height / 2; ++r)
      checksum = fnv1a64({reinterpret_cast<const char*>(h264dec::chroma_row(frame, r)), frame.width}, checksum);
  }
  // Sixteen hex digits and the terminator.
  char sum[17];
  std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(checksum));
  log::event("decode only: " + std::to_string(pictures) + "/" + std::to_string(units->size()) + " pictures, " +
             rate(pictures, elapsed) + " fps, " + std::to_string(pictures ? frame.width : 0) + "x" +
             std::to_string(pictures ? frame.height : 0) + ", checksum " + sum);
  // The event line keeps its fixed form; the decoder's latency goes to the log for the benchmark script.
  log::write(log::Level::Info, "video",
             "dekodirnik je zadržal največ " + std::to_string(most_held) + " slik (" + rate(most_held * 1000, 60) +
                 " ms pri 60 slikah na sekundo)");
  bench_full_path(*units, frame);
}

}  // namespace vv::main
