// The installations page's live screen: main-thread CPU to decode one
// 1920 x 1080 PNG frame and to show it (bitmap and drawing in a frame), beside
// the anchor of an empty frame in the same run; then the CPU the polling costs
// while the server answers 304 to every request (a loopback responder here).
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "gfx/image.h"
#include "windows_installations/live_screen.h"
#include "windows_installations/workers.h"

namespace {

namespace wi = vv::windows_installations;
using vv::bench::thread_cpu_ms;

// A screen-like picture: flat panels, text-like stripes and a gradient.
vv::gfx::Image screen_picture(std::uint32_t w, std::uint32_t h) {
  vv::gfx::Image img;
  img.width = w;
  img.height = h;
  img.pixels.resize(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &img.pixels[(std::size_t{y} * w + x) * 4];
      const bool panel = x > 300 && x < 1500 && y > 150 && y < 900;
      const bool text = panel && (y / 14) % 3 == 0 && ((x * 7 + y * 3) % 11) < 6;
      p[0] = text ? 30 : panel ? 240 : static_cast<std::uint8_t>(120 + y * 100 / h);
      p[1] = text ? 30 : panel ? 240 : static_cast<std::uint8_t>(60 + x * 80 / w);
      p[2] = text ? 30 : panel ? 240 : 20;
      p[3] = 0;
    }
  return img;
}

// A loopback HTTP responder answering every request with 304, keeping the connection.
struct NotModifiedServer {
  SOCKET listener = INVALID_SOCKET;
  int port = 0;
  std::atomic<int> answered{0};
  std::atomic<int> hold_ms{0};  // a server that holds the 304 until a newer frame could come
  std::atomic<bool> stop{false};
  std::thread thread;

  bool start() {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 4) != 0) return false;
    int len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    thread = std::thread([this] { serve(); });
    return true;
  }
  void serve() {
    while (!stop) {
      SOCKET c = accept(listener, nullptr, nullptr);
      if (c == INVALID_SOCKET) return;
      std::string buf;
      char chunk[4096];
      for (;;) {
        const int n = recv(c, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        buf.append(chunk, n);
        for (std::size_t end; (end = buf.find("\r\n\r\n")) != std::string::npos;) {
          buf.erase(0, end + 4);
          if (hold_ms > 0) Sleep(static_cast<DWORD>(hold_ms.load()));
          static const char reply[] = "HTTP/1.1 304 Not Modified\r\nContent-Length: 0\r\n\r\n";
          send(c, reply, sizeof reply - 1, 0);
          ++answered;
        }
      }
      closesocket(c);
    }
  }
  ~NotModifiedServer() {
    stop = true;
    closesocket(listener);
    if (thread.joinable()) thread.detach();
  }
};

// A desktop-like picture: a noisy photograph as wallpaper behind a window, far
// harder to compress than a setup screen (near the 4 MiB a picture may have).
vv::gfx::Image busy_picture(std::uint32_t w, std::uint32_t h) {
  vv::gfx::Image img = screen_picture(w, h);
  std::uint32_t seed = 12345;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &img.pixels[(std::size_t{y} * w + x) * 4];
      if (x > 300 && x < 1500 && y > 150 && y < 900) continue;
      seed = seed * 1664525u + 1013904223u;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(p[c] + ((seed >> (8 + c * 5)) & 15));
    }
  return img;
}

// Waits until the renderer's queued work is done: WARP draws on threads of its
// own after EndDraw, so the whole process's CPU of a frame is only known then.
void finish_gpu(vv::gfx::Renderer& r) {
  Microsoft::WRL::ComPtr<ID3D11Query> query;
  const D3D11_QUERY_DESC desc{D3D11_QUERY_EVENT, 0};
  if (FAILED(r.device->CreateQuery(&desc, &query))) return;
  r.immediate->End(query.Get());
  r.immediate->Flush();
  BOOL done = FALSE;
  for (int i = 0; i < 5000 && r.immediate->GetData(query.Get(), &done, sizeof done, 0) != S_OK; ++i) Sleep(1);
}

// Waits until the process is quiet (below a tenth of a core for 250 ms), so a
// measurement does not count what an earlier one left running.
void settle() {
  for (int i = 0; i < 20; ++i) {
    const double c0 = vv::bench::process_cpu_ms();
    Sleep(250);
    if (vv::bench::process_cpu_ms() - c0 < 25) return;
  }
}

struct Figures {
  double ours = 0, system = 0, show = 0, show_process = 0;
};

// Mean CPU per round over many rounds: Wine counts thread time in 10 ms ticks,
// so a single round's figure says little.
Figures measure(vv::bench::BenchWindow& bench, const std::string& bytes, int rounds) {
  vv::kit::Ui& ui = bench.ui;
  wi::Picture picture{bytes, 7, true};
  wi::LiveScreen live;
  wi::open_live_screen(live, "bench");
  Figures f;
  settle();
  for (int i = 0; i < rounds; ++i) {
    const double t0 = thread_cpu_ms();
    wi::take_picture(live, picture, wi::Clock::now());
    const double t1 = thread_cpu_ms(), p1 = vv::bench::process_cpu_ms();
    if (!live.picture) {
      std::printf("the picture did not decode\n");
      std::exit(1);
    }
    vv::kit::begin_frame(ui);
    vv::gfx::begin_draw(ui.renderer);
    ui.renderer.context->Clear(D2D1::ColorF(0, 0, 0, 1));
    if (ID2D1Bitmap* bitmap = wi::live_screen_bitmap(live, ui.renderer))
      ui.renderer.context->DrawBitmap(bitmap, D2D1::RectF(250, 84, 250 + 1098, 84 + 618), 1.0f,
                                      D2D1_INTERPOLATION_MODE_LINEAR);
    vv::kit::end_frame(ui);
    (void)vv::gfx::end_draw(ui.renderer);
    const double t2 = thread_cpu_ms();
    finish_gpu(ui.renderer);
    const double p2 = vv::bench::process_cpu_ms();
    vv::gfx::present(ui.renderer);
    f.ours += t1 - t0;
    f.show += t2 - t1;
    f.show_process += p2 - p1;
  }
  for (int i = 0; i < rounds / 3; ++i) {
    const double t0 = thread_cpu_ms();
    auto image = vv::gfx::decode_image(bytes, wi::max_picture_side);
    f.system += thread_cpu_ms() - t0;
    if (!image) std::exit(1);
  }
  f.ours /= rounds;
  f.show /= rounds;
  f.show_process /= rounds;
  f.system /= rounds / 3;
  return f;
}

}  // namespace

int main() {
  std::optional<vv::bench::BenchWindow> bench = vv::bench::open_main_bench_window();
  if (!bench) return 1;
  vv::kit::Ui& ui = bench->ui;

  const double anchor = vv::bench::empty_frame_ms(ui, 5, 200, false);
  std::optional<vv::gfx::Image> shown;
  const struct {
    const char* name;
    vv::gfx::Image image;
  } pictures[] = {{"setup screen", screen_picture(1920, 1080)}, {"desktop with a photograph", busy_picture(1920, 1080)}};
  std::printf("live screen, a new 1920 x 1080 PNG every frame, CPU per frame (mean of 60; the anchor: an empty "
              "frame %.3f ms; the goal: decode and show under 30 ms)\n",
              anchor);
  for (const auto& p : pictures) {
    auto encoded = vv::gfx::encode_png(p.image);
    if (!encoded) {
      std::printf("png: %s\n", encoded.error().message.c_str());
      return 1;
    }
    const Figures f = measure(*bench, encoded.value(), 60);
    std::printf("  %s, %zu bytes: decode %.2f ms (the system's decoder %.2f ms), show (bitmap and drawing in a "
                "frame) %.2f ms, together %.2f ms on the main thread; the whole process while showing, to the end of its drawing, %.2f ms\n",
                p.name, encoded->size(), f.ours, f.system, f.show, f.ours + f.show, f.show_process);
  }
  shown = screen_picture(1920, 1080);

  // Polling while every answer is 304: requests follow one another at once, the
  // main thread sleeps between them in the message queue.
  NotModifiedServer server;
  if (!server.start()) {
    std::printf("no loopback listener\n");
    return 1;
  }
  auto client = vv::api::connect("http://127.0.0.1:" + std::to_string(server.port));
  if (!client) return 1;
  (void)vv::api::store_auth_reply(client.value(), {{"accessToken", "bench"}, {"refreshToken", "bench"}});
  wi::LiveScreen live;
  // Each wake runs the live view's frame as the console's window does for a
  // worker's message: polling alone, then with the picture drawn in a frame.
  for (const bool drawn : {false, true})
    for (const int hold : {0, 200}) {
      server.hold_ms = hold;
      settle();
      int answered0 = server.answered;
      wi::open_live_screen(live, "bench");
      live.picture = shown;
      live.frame = 7;
      live.last_answer = wi::ShownAnswer::Kind::Picture;  // as after the picture came
      double cpu0 = vv::bench::process_cpu_ms(), main0 = thread_cpu_ms(), wall0 = vv::bench::wall_ms();
      int polls = 0, wakes = 0;
      bool woken = true;  // the first frame opens the view
      while (vv::bench::wall_ms() - wall0 < 3000) {
        const wi::Clock::time_point now = wi::Clock::now();
        // A worker's message draws a frame; the one-second timer only polls,
        // as the window's dry frame does.
        const bool draw = drawn && woken;
        if (draw) {
          vv::kit::begin_frame(ui);
          vv::gfx::begin_draw(ui.renderer);
          ui.renderer.context->Clear(D2D1::ColorF(0, 0, 0, 1));
        }
        (void)wi::poll_live_screen(live, client.value(), bench->hwnd, now);
        if (draw) {
          if (ID2D1Bitmap* bitmap = wi::live_picture_fresh(live, now) ? wi::live_screen_bitmap(live, ui.renderer) : nullptr)
            ui.renderer.context->DrawBitmap(bitmap, D2D1::RectF(250, 84, 250 + 1098, 84 + 618), 1.0f,
                                            D2D1_INTERPOLATION_MODE_LINEAR);
          vv::kit::end_frame(ui);
          (void)vv::gfx::end_draw(ui.renderer);
          vv::gfx::present(ui.renderer);
        }
        if (polls++ == 0) {
          // Measured from here: the first frame opens the view and draws the picture.
          if (draw) finish_gpu(ui.renderer);
          settle();
          cpu0 = vv::bench::process_cpu_ms(), main0 = thread_cpu_ms(), wall0 = vv::bench::wall_ms();
          answered0 = server.answered;
        }
        MSG m;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT);
        woken = false;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
          if (m.message == WM_APP) woken = true;
          DispatchMessageW(&m);
        }
        wakes += woken;
      }
      const double wall = vv::bench::wall_ms() - wall0;
      const double process = vv::bench::process_cpu_ms() - cpu0, main_thread = thread_cpu_ms() - main0;
      std::printf("polling%s, every answer 304 after %d ms, for %.0f ms: %d answers, %d frames (%d woken by the worker);"
                  " main thread %.1f %% CPU, whole process (with the responder and the workers) %.1f %% of one core\n",
                  drawn ? " with the picture drawn at each wake" : " alone", hold, wall,
                  server.answered.load() - answered0, polls, wakes, 100.0 * main_thread / wall, 100.0 * process / wall);
      wi::close_live_screen(live);
      Sleep(300);  // the last worker's answer
    }
  return 0;
}
