// The picture path of a session at 60 pictures per second: a feeder thread
// hands the clip's access units to the session's message handler as the
// connection thread does (decoding there), and a window thread shows them the
// way the session window does (upload, draw, the caption and toolbar band over
// it, Present), woken by the render event. Prints the pictures shown per
// second, the time from the arrival of each picture's own access unit to its
// Present (median and 99th percentile) and the pictures the decoder held back.
// A second run waits for each stage on the window thread (upload and draw,
// then Present) to give the program's own share of a picture: the window's
// upload and draw plus the handler's time outside the decoder's own calls
// (timed inside the handler: a decoder fed at 60/s runs slower than one fed
// back to back, with or without drawing beside it). Beside it, in the same
// run, the decoder alone (back to back and paced at 60/s) and an empty frame
// (clear and Present) as anchors. A third run waits for each step of upload
// and draw on its own (the picture also drawn again, linear and point
// sampled, after the first draw is timed) to show where the time goes; its
// waits make it longer than the second run's total. The second and third runs
// are made once more with the caption and toolbar block blitted by Direct2D
// instead of the renderer's own pass, for comparison. The relay socket itself
// is measured by bench_session.
//
//   bench_session_window.exe CLIP [--no-earlier]   (length-prefixed access units, 1080p60)
#include <winsock2.h>
#include <windows.h>

#include <objbase.h>
#include <timeapi.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "base/files.h"
#include "base/utf.h"
#include "gfx/renderer.h"
#include "kit/palette.h"
#include "kit/window.h"
#include "main/bench_file.h"
#include "remote/incoming_messages.h"
#include "remote/picture_slots.h"
#include "remote/session_bars.h"
#include "remote/video_pipeline.h"
#include "session/picture_layout.h"
#include "timed_transform.h"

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
  kit::Ui ui = kit::new_ui(std::move(renderer).value(), kit::palette_dark);
  gfx::Renderer& r = ui.renderer;
  auto made = remote::create_video_pipeline(r.device.Get());
  if (!made) return 1;
  remote::VideoPipeline pipeline = std::move(made).value();
  kit::show_window(*window);

  remote::SessionStart start;
  start.device_name = "PISARNA-01";
  // Where the session window puts the picture: below the caption and the toolbar band.
  const auto picture_rect = [&] {
    session::LayoutInput in;
    in.client_width = static_cast<float>(r.width);
    in.client_height = static_cast<float>(r.height);
    in.dpi = r.dpi;
    in.picture_width = 1920;
    in.picture_height = 1080;
    const session::PictureLayout layout = session::lay_out_picture(in);
    return remote::DrawRect{layout.left, layout.top, layout.width, layout.height};
  };
  const auto ns = [] { return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count(); };
  // A Direct3D event query: waiting for it waits for the card (WARP's threads) to finish.
  Microsoft::WRL::ComPtr<ID3D11Query> done_query;
  const D3D11_QUERY_DESC query_desc{D3D11_QUERY_EVENT, 0};
  r.device->CreateQuery(&query_desc, &done_query);
  const auto wait_for_card = [&] {
    if (!done_query) return;
    r.immediate->End(done_query.Get());
    BOOL done = FALSE;
    // Yielding, not spinning: a spinning window thread would take a core from
    // the decoder's threads, which the program never does.
    while (r.immediate->GetData(done_query.Get(), &done, sizeof done, 0) != S_OK) SwitchToThread();
  };

  constexpr std::size_t steady_from = 60, steady_to = 540;  // units, at 60/s
  struct Run {
    std::uint64_t shown = 0, decoded = 0, skipped = 0, held = 0;
    std::uint64_t buffers = 0;  // picture buffers the decoder allocated
    // The steady flow, from 1 s to 9 s of the feed: past the decoder's
    // start-up (its first pictures come late and together, and the newest
    // wins) and before the pictures it still holds when the feed ends.
    std::uint64_t steady_shown = 0, steady_skipped = 0;
    double seconds = 0, median_ms = 0, p99_ms = 0;
    double handler_ms = 0;           // the message handler per access unit (decode included)
    double in_decoder_ms = 0;        // of it, inside the decoder transform's calls
    double upload_draw_ms = 0;       // window thread: upload, clear, picture, bars, waited for
    double upload_ms = 0, clear_ms = 0, picture_ms = 0, band_ms = 0;  // its parts, each waited for
    double redraw_ms = 0, point_ms = 0;
    // The band's steps in the parts run: begin, the bars drawn (recorded, keyed
    // and blitted), the frame's end with EndDraw, then the wait for the card.
    double band_parts_ms[4] = {};  // the picture drawn a second time, then with point sampling
    double present_ms = 0;           // window thread: Present
    std::uint32_t bars_made = 0, bars_blitted = 0, bars_played = 0;  // the bars' cached block
    std::uint32_t bars_passes = 0;  // of the blits, by the renderer's own Direct3D pass
  };
  // through_bgra: the earlier path for comparison in the same run: each
  // picture converted into the BGRA texture, the whole window cleared with
  // Direct2D, then the texture drawn.
  // waited: each stage waited for (upload and draw, then Present); parts: also
  // each step of upload and draw on its own, which adds waits to the total.
  const auto run = [&](bool waited, bool through_bgra, bool parts = false) {
    Run out;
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
    std::uint64_t skipped_from = 0, skipped_to = 0;
    std::atomic<std::int64_t> feed_start{0};  // ns
    double handler_total = 0, in_decoder = 0;

    std::thread feeder([&] {
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      Microsoft::WRL::ComPtr<IWICImagingFactory> imaging;
      CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&imaging));
      remote::DecodeContext c = remote::make_decode_context(session, imaging.Get());
      bench::transform_ns.store(0);
      remote::handle_session_message(c, bench::h264_screen_message(1920, 1080));
      const auto start = SteadyClock::now();
      feed_start.store(ns());
      for (std::size_t i = 0; i < units->size(); ++i) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(16667 * i));
        if (i == steady_from) skipped_from = session->skipped_pictures.load();
        if (i == steady_to) skipped_to = session->skipped_pictures.load();
        arrivals[i].store(ns());
        const std::uint64_t before = session->pictures_handled.load();
        const auto h0 = SteadyClock::now();
        remote::handle_session_message(c, h264_message(static_cast<std::uint32_t>(i), key_unit((*units)[i]), (*units)[i]));
        handler_total += std::chrono::duration<double, std::milli>(SteadyClock::now() - h0).count();
        if (session->pictures_handled.load() != before && c.decoder && c.decoder->picture_unit &&
            *c.decoder->picture_unit < arrivals.size()) {
          newest_arrival.store(arrivals[*c.decoder->picture_unit].load());
          most_held.store(std::max(most_held.load(), h264dec::held_pictures(*c.decoder)));
        }
        while (remote::take_outgoing(*session)) {
        }
      }
      in_decoder = static_cast<double>(bench::transform_ns.load()) / 1e6;
      if (c.decoder) out.buffers = c.decoder->buffers_made;
      feeding.store(false);
      SetEvent(render_event);
      CoUninitialize();
    });

    // The bars as the session window has them on a connected session.
    remote::BarsState bars;
    std::optional<voice::Capture> microphone;
    const std::string session_id = "bench", statistics = "60 sl./s · 12.0 Mbit/s";
    const remote::BarsInput bars_input{start, session, session_id, statistics, *window, microphone};
    const gfx::RowRecording row_before = r.row;
    std::vector<double> latencies_ms;
    double band_begin = 0, band_bars = 0, band_end = 0, band_card = 0;
    double upload_draw = 0, presenting = 0, uploading = 0, clearing = 0, picturing = 0, banding = 0, redrawing = 0, pointing = 0;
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
      const auto t0 = SteadyClock::now();
      remote::apply_picture_changes(*session, pipeline, r.device.Get(), r.immediate.Get());
      if (parts) wait_for_card();
      const auto ta = SteadyClock::now();
      // As the session window draws: the bars cleared, the picture, then the
      // caption and toolbar band drawn with Direct2D.
      const remote::DrawRect rect = picture_rect();
      if (through_bgra) {
        remote::convert_to_picture(pipeline, r.immediate.Get());
        gfx::begin_draw(r);
        r.context->Clear(D2D1::ColorF(0x090F1C));
        (void)gfx::end_draw(r);
      } else {
        (void)remote::clear_around(pipeline, r, rect, 0x090F1C, remote::opaque_top_rows(bars, ui));
      }
      if (parts) wait_for_card();
      const auto tb = SteadyClock::now();
      if (pipeline.picture_width) (void)remote::draw_picture(pipeline, r, rect, remote::Sampler::Linear);
      if (parts) wait_for_card();
      const auto tc = SteadyClock::now();
      auto td = tc;  // after the extra draws of the parts run
      if (parts && pipeline.picture_width) {
        // The same picture drawn once more, at once, after the first draw
        // was timed: the first one also carries the planes onto the card
        // (Wine copies a written texture over when it is first drawn from).
        (void)remote::draw_picture(pipeline, r, rect, remote::Sampler::Linear);
        wait_for_card();
        const auto again = SteadyClock::now();
        // And with point sampling, as a picture shown one to one is drawn.
        (void)remote::draw_picture(pipeline, r, rect, remote::Sampler::Point);
        wait_for_card();
        const auto pointed = SteadyClock::now();
        if (fresh) {
          redrawing += std::chrono::duration<double, std::milli>(again - tc).count();
          pointing += std::chrono::duration<double, std::milli>(pointed - again).count();
        }
        td = pointed;
      }
      kit::begin_frame(ui);
      gfx::begin_draw(r);
      const auto tb0 = SteadyClock::now();
      (void)remote::draw_bars(bars, ui, bars_input);
      const auto tb1 = SteadyClock::now();
      kit::draw_toasts(ui);
      kit::end_frame(ui);
      (void)gfx::end_draw(r);
      const auto tb2 = SteadyClock::now();
      if (waited) wait_for_card();
      const auto t1 = SteadyClock::now();
      if (fresh && parts) {
        band_begin += std::chrono::duration<double, std::milli>(tb0 - td).count();
        band_bars += std::chrono::duration<double, std::milli>(tb1 - tb0).count();
        band_end += std::chrono::duration<double, std::milli>(tb2 - tb1).count();
        band_card += std::chrono::duration<double, std::milli>(t1 - tb2).count();
      }
      gfx::present(r);
      if (waited) wait_for_card();
      const auto t2 = SteadyClock::now();
      if (fresh) {
        ++out.shown;
        const std::int64_t since = std::chrono::duration_cast<std::chrono::nanoseconds>(t2.time_since_epoch()).count() -
                                   feed_start.load();
        if (since >= static_cast<std::int64_t>(16667000 * steady_from) &&
            since < static_cast<std::int64_t>(16667000 * steady_to))
          ++out.steady_shown;
        upload_draw += std::chrono::duration<double, std::milli>(t1 - t0).count();
        uploading += std::chrono::duration<double, std::milli>(ta - t0).count();
        clearing += std::chrono::duration<double, std::milli>(tb - ta).count();
        picturing += std::chrono::duration<double, std::milli>(tc - tb).count();
        banding += std::chrono::duration<double, std::milli>(t1 - td).count();
        presenting += std::chrono::duration<double, std::milli>(t2 - t1).count();
        if (arrival) latencies_ms.push_back(static_cast<double>(ns() - arrival) / 1e6);
      }
    }
    out.seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
    feeder.join();
    out.decoded = session->pictures_handled.load();
    out.skipped = session->skipped_pictures.load();
    out.steady_skipped = skipped_to - skipped_from;
    out.held = most_held.load();
    out.median_ms = percentile(latencies_ms, 0.5);
    out.p99_ms = percentile(latencies_ms, 0.99);
    out.bars_made = r.row.made - row_before.made;
    out.bars_blitted = r.row.blits - row_before.blits;
    out.bars_played = r.row.played - row_before.played;
    out.bars_passes = r.row.passes - row_before.passes;
    out.handler_ms = handler_total / static_cast<double>(units->size());
    out.in_decoder_ms = in_decoder / static_cast<double>(units->size());
    const double n = out.shown ? static_cast<double>(out.shown) : 1.0;
    out.upload_draw_ms = upload_draw / n;
    out.present_ms = presenting / n;
    out.upload_ms = uploading / n;
    out.clear_ms = clearing / n;
    out.picture_ms = picturing / n;
    out.band_ms = banding / n;
    out.band_parts_ms[0] = band_begin / n;
    out.band_parts_ms[1] = band_bars / n;
    out.band_parts_ms[2] = band_end / n;
    out.band_parts_ms[3] = band_card / n;
    out.redraw_ms = redrawing / n;
    out.point_ms = pointing / n;
    return out;
  };

  // Anchor: the decoder alone on this thread, every unit as fast as it goes
  // or paced at 60/s; per unit, the whole call and the time inside the
  // decoder transform's own calls.
  h264dec::set_transform_factory_for_tests(&bench::timed_system_transform);
  struct DecoderAlone {
    double ms = 0, in_ms = 0;
  };
  const auto decoder_alone = [&](bool paced) -> std::optional<DecoderAlone> {
    auto decoder = h264dec::create_decoder();
    if (!decoder) return std::nullopt;
    decoder->lend = true;  // as the session's handler decodes
    h264dec::Nv12Frame frame;
    bench::transform_ns.store(0);
    double total = 0;
    const auto start = SteadyClock::now();
    for (std::size_t i = 0; i < units->size(); ++i) {
      if (paced) std::this_thread::sleep_until(start + std::chrono::microseconds(16667 * i));
      const auto t0 = SteadyClock::now();
      (void)h264dec::decode(*decoder, (*units)[i], frame);
      total += std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count();
    }
    const auto n = static_cast<double>(units->size());
    return DecoderAlone{total / n, static_cast<double>(bench::transform_ns.load()) / 1e6 / n};
  };
  const auto back_to_back = decoder_alone(false);
  const auto paced = decoder_alone(true);
  if (!back_to_back || !paced) return 1;
  const double decode_ms = back_to_back->ms, decode_in_ms = back_to_back->in_ms;
  const double paced_ms = paced->ms, paced_in_ms = paced->in_ms;

  // Anchor: an empty frame, cleared and presented.
  double empty_ms = 0;
  {
    constexpr int frames = 300;
    Microsoft::WRL::ComPtr<ID3D11Texture2D> back;
    Microsoft::WRL::ComPtr<ID3D11RenderTargetView> back_target;
    if (FAILED(r.swap_chain->GetBuffer(0, IID_PPV_ARGS(&back))) ||
        FAILED(r.device->CreateRenderTargetView(back.Get(), nullptr, &back_target)))
      return 1;
    const float colour[4] = {0x09 / 255.0f, 0x0F / 255.0f, 0x1C / 255.0f, 1};
    const auto t0 = SteadyClock::now();
    for (int i = 0; i < frames; ++i) {
      r.immediate->ClearRenderTargetView(back_target.Get(), colour);
      gfx::present(r);
    }
    wait_for_card();
    empty_ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count() / frames;
  }

  const Run free_run = run(false, false);
  const Run waited = run(true, false);
  const Run parts = run(true, false, true);
  // The same with the bars' block blitted by Direct2D, as before the renderer had its own pass.
  r.row.direct3d = false;
  const Run waited_d2d = run(true, false);
  const Run parts_d2d = run(true, false, true);
  r.row.direct3d = true;
  // --no-earlier leaves out the earlier paths (a shorter run for profiling).
  const bool earlier = !(argc > 2 && std::wstring_view(argv[2]) == L"--no-earlier");
  const Run old_free = earlier ? run(false, true) : Run{};
  const Run old_waited = earlier ? run(true, true) : Run{};
  Run bars_direct;
  if (earlier) {
    r.row.enabled = false;  // the bars drawn call by call, as before they were one cached block
    bars_direct = run(true, false, true);
    r.row.enabled = true;
  }
  // The handler's share outside the decoder: its time less the time inside
  // the decoder's own calls, both in the same run.
  const auto own_share = [](const Run& x) { return x.upload_draw_ms + std::max(0.0, x.handler_ms - x.in_decoder_ms); };
  const auto share_by_anchor = [&](const Run& x) { return x.upload_draw_ms + std::max(0.0, x.handler_ms - decode_ms); };
  std::printf("session window picture path, %zu access units of 1920x1080 at 60/s\n", units->size());
  std::printf("shown: %llu pictures in %.2f s = %.1f per second (decoded %llu, skipped %llu)\n",
              static_cast<unsigned long long>(free_run.shown), free_run.seconds,
              static_cast<double>(free_run.shown) / free_run.seconds,
              static_cast<unsigned long long>(free_run.decoded), static_cast<unsigned long long>(free_run.skipped));
  std::printf("  in the steady flow (1 s to 9 s of the feed): %llu pictures shown = %.1f per second, skipped %llu\n",
              static_cast<unsigned long long>(free_run.steady_shown),
              static_cast<double>(free_run.steady_shown) * 60.0 / static_cast<double>(steady_to - steady_from),
              static_cast<unsigned long long>(free_run.steady_skipped));
  std::printf("own access unit's arrival to Present: median %.2f ms, p99 %.2f ms\n", free_run.median_ms,
              free_run.p99_ms);
  std::printf("handler per unit as the program runs: %.2f ms, of it inside the decoder's calls %.2f ms; picture"
              " buffers allocated %llu\n",
              free_run.handler_ms, free_run.in_decoder_ms, static_cast<unsigned long long>(free_run.buffers));
  std::printf("decoder held up to %llu pictures (%.1f ms at 60/s)\n", static_cast<unsigned long long>(free_run.held),
              static_cast<double>(free_run.held) * 1000.0 / 60.0);
  std::printf("each stage waited for (%.1f pictures per second then): handler %.2f ms per unit, of it inside the"
              " decoder's calls %.2f ms; upload and draw %.2f ms, Present %.2f ms\n",
              static_cast<double>(waited.shown) / waited.seconds, waited.handler_ms, waited.in_decoder_ms,
              waited.upload_draw_ms, waited.present_ms);
  std::printf("  upload and draw in parts (a run of its own, each waited for): take and upload %.2f ms, clear %.2f ms,"
              " picture %.2f ms (drawn again: %.2f ms, with point sampling %.2f ms), caption and toolbar band %.2f ms"
              " (their block drawn anew %u times, from its cache %u, of them by the renderer's own pass %u, call by"
              " call %u)\n",
              parts.upload_ms, parts.clear_ms, parts.picture_ms, parts.redraw_ms, parts.point_ms, parts.band_ms,
              parts.bars_made, parts.bars_blitted, parts.bars_passes, parts.bars_played);
  std::printf("  the band's steps: begin %.2f ms, bars drawn %.2f ms, frame's end %.2f ms, waiting for the card"
              " %.2f ms; with Direct2D's blit: %.2f, %.2f, %.2f, %.2f ms\n",
              parts.band_parts_ms[0], parts.band_parts_ms[1], parts.band_parts_ms[2], parts.band_parts_ms[3],
              parts_d2d.band_parts_ms[0], parts_d2d.band_parts_ms[1], parts_d2d.band_parts_ms[2],
              parts_d2d.band_parts_ms[3]);
  std::printf("  the block blitted by Direct2D instead (a run of its own, each waited for): caption and toolbar band"
              " %.2f ms, clear %.2f ms, picture %.2f ms (own pass %u times)\n",
              parts_d2d.band_ms, parts_d2d.clear_ms, parts_d2d.picture_ms, parts_d2d.bars_passes);
  if (earlier)
    std::printf("  the bars drawn call by call instead (a run of its own, each waited for): caption and toolbar band"
                " %.2f ms\n", bars_direct.band_ms);
  std::printf("own share of a picture (all but the decoder's and Present's own time): %.2f ms"
              " (with the decoder alone back to back taken for the decoder's time instead: %.2f ms)\n",
              own_share(waited), share_by_anchor(waited));
  std::printf("  with the block blitted by Direct2D instead: upload and draw %.2f ms, own share %.2f ms\n",
              waited_d2d.upload_draw_ms, own_share(waited_d2d));
  if (earlier)
    std::printf("the earlier path in the same run (converted to BGRA, whole window cleared with Direct2D): %.1f pictures"
              " per second, arrival to Present median %.2f ms; waited: upload and draw %.2f ms, Present %.2f ms, own share"
              " %.2f ms\n",
              static_cast<double>(old_free.shown) / old_free.seconds, old_free.median_ms, old_waited.upload_draw_ms,
              old_waited.present_ms, own_share(old_waited));
  std::printf("anchors: decoder alone %.2f ms per unit back to back (inside its calls %.2f ms), %.2f ms paced at 60/s"
              " (inside its calls %.2f ms); an empty frame cleared and presented %.2f ms\n",
              decode_ms, decode_in_ms, paced_ms, paced_in_ms, empty_ms);
  kit::destroy_window(*window);
  return 0;
}
