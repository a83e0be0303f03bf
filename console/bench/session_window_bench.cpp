// The picture path of a session at 60 pictures per second: a feeder thread
// hands the clip's access units to the session's message handler as the
// connection thread does (decoding there), and a window thread shows them the
// way the session window does (upload, draw, Present), woken by the render
// event. Prints the pictures shown per second, the time from the arrival of
// each picture's own access unit to its Present (median and 99th percentile)
// and the pictures the decoder held back. The relay socket itself is measured by bench_session.
//
//   bench_session_window.exe CLIP   (length-prefixed access units, 1080p60)
#include <winsock2.h>
#include <windows.h>

#include <objbase.h>
#include <timeapi.h>

#include <algorithm>
#include <mutex>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "base/files.h"
#include "base/utf.h"
#include "gfx/renderer.h"
#include "kit/window.h"
#include "main/bench_file.h"
#include "remote/incoming_messages.h"
#include "remote/picture_slots.h"
#include "remote/video_pipeline.h"

namespace {

using namespace vv;
using SteadyClock = std::chrono::steady_clock;

bool key_unit(std::string_view unit) {
  for (std::size_t i = 0; i + 3 < unit.size(); ++i)
    if (unit[i] == 0 && unit[i + 1] == 0 && unit[i + 2] == 1 && (static_cast<unsigned char>(unit[i + 3]) & 0x1F) == 5)
      return true;
  return false;
}

std::string h264_message(std::uint32_t frame, bool key, std::string_view unit) {
  std::string m(7, '\0');
  m[0] = 9;
  for (int i = 0; i < 4; ++i) m[1 + i] = static_cast<char>((frame >> (8 * i)) & 0xFF);
  m[5] = key ? 1 : 0;
  m[6] = 1;
  return m + std::string(unit);
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_session_window CLIP\n");
    return 2;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  timeBeginPeriod(1);
  auto bytes = files::read_all(argv[1]);
  if (!bytes) {
    std::fprintf(stderr, "clip: %s\n", bytes.error().message.c_str());
    return 1;
  }
  auto units = main::split_bench_records(*bytes);
  if (!units || units->empty()) {
    std::fprintf(stderr, "clip: no access units\n");
    return 1;
  }

  kit::WindowOptions options;
  options.title = "bench";
  options.size = {1280, 720};
  options.resizable = true;
  auto window = kit::create_window(options);
  if (!window) return 1;
  const kit::WindowState* ws = kit::window_state(*window);
  auto renderer = gfx::create_renderer(*window, static_cast<std::uint32_t>(ws->client_size.w),
                                       static_cast<std::uint32_t>(ws->client_size.h), ws->dpi, false);
  if (!renderer) return 1;
  gfx::Renderer r = std::move(renderer).value();
  auto made = remote::create_video_pipeline(r.device.Get());
  if (!made) return 1;
  remote::VideoPipeline pipeline = std::move(made).value();
  kit::show_window(*window);

  remote::Session session =
      remote::new_session_state(OwnedHandle(CreateEventW(nullptr, FALSE, FALSE, nullptr)), false);
  HANDLE render_event = session->render_event.get();
  session->connected.store(true);
  // Arrival of each access unit (ns), and the unit of the newest picture: a
  // picture is timed from its own unit, so what the decoder holds back counts.
  std::vector<std::atomic<std::int64_t>> arrivals(units->size());
  std::atomic<std::int64_t> newest_arrival{0};
  std::atomic<std::uint64_t> most_held{0};
  std::atomic<bool> feeding{true};
  const auto ns = [] { return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count(); };

  std::thread feeder([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    Microsoft::WRL::ComPtr<IWICImagingFactory> imaging;
    CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&imaging));
    remote::DecodeContext c = remote::make_decode_context(session, imaging.Get());
    std::string screen(19, '\0');
    screen[0] = 1;
    const std::uint32_t w = 1920, h = 1080;
    for (int i = 0; i < 4; ++i) {
      screen[1 + i] = static_cast<char>((w >> (8 * i)) & 0xFF);
      screen[5 + i] = static_cast<char>((h >> (8 * i)) & 0xFF);
    }
    screen[18] = 1;
    remote::handle_session_message(c, screen);
    const auto start = SteadyClock::now();
    for (std::size_t i = 0; i < units->size(); ++i) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(16667 * i));
      arrivals[i].store(ns());
      const std::uint64_t before = session->pictures_handled.load();
      remote::handle_session_message(c, h264_message(static_cast<std::uint32_t>(i), key_unit((*units)[i]), (*units)[i]));
      if (session->pictures_handled.load() != before && c.decoder && c.decoder->picture_unit &&
          *c.decoder->picture_unit < arrivals.size()) {
        newest_arrival.store(arrivals[*c.decoder->picture_unit].load());
        most_held.store(std::max(most_held.load(), h264dec::held_pictures(*c.decoder)));
      }
      while (remote::take_outgoing(*session)) {
      }
    }
    feeding.store(false);
    SetEvent(render_event);
    CoUninitialize();
  });

  std::vector<double> latencies_ms;
  std::uint64_t shown = 0;
  const auto start = SteadyClock::now();
  while (feeding.load()) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    MsgWaitForMultipleObjectsEx(1, &render_event, 250, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    bool fresh;
    {
      std::lock_guard lock(session->picture_lock);
      fresh = session->picture.frame.has_value();
    }
    const std::int64_t arrival = newest_arrival.load();
    remote::apply_picture_changes(*session, pipeline, r.device.Get(), r.immediate.Get());
    gfx::begin_draw(r);
    r.context->Clear(D2D1::ColorF(0));
    (void)gfx::end_draw(r);
    if (pipeline.picture_width)
      (void)remote::draw_picture(pipeline, r, remote::DrawRect{0, 0, static_cast<float>(r.width), static_cast<float>(r.height)},
                                 remote::Sampler::Linear);
    gfx::present(r);
    if (fresh) {
      ++shown;
      if (arrival) latencies_ms.push_back(static_cast<double>(ns() - arrival) / 1e6);
    }
  }
  const double seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
  feeder.join();
  std::printf("session window picture path, %zu access units of 1920x1080 at 60/s\n", units->size());
  std::printf("shown: %llu pictures in %.2f s = %.1f per second (decoded %llu, skipped %llu)\n",
              static_cast<unsigned long long>(shown), seconds, static_cast<double>(shown) / seconds,
              static_cast<unsigned long long>(session->pictures_handled.load()),
              static_cast<unsigned long long>(session->skipped_pictures.load()));
  std::printf("own access unit's arrival to Present: median %.2f ms, p99 %.2f ms\n", percentile(latencies_ms, 0.5),
              percentile(latencies_ms, 0.99));
  std::printf("decoder held up to %llu pictures (%.1f ms at 60/s)\n", static_cast<unsigned long long>(most_held.load()),
              static_cast<double>(most_held.load()) * 1000.0 / 60.0);
  kit::destroy_window(*window);
  return 0;
}
