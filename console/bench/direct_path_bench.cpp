// The same 1080p60 clip to the console over the relay path and over the
// direct path in one run, both on this machine: the relay as WebSocket frames
// on a loopback TCP connection read the way the connection thread reads them,
// the direct path as data-channel chunks from a second WebRTC stack over
// loopback UDP into the console's own peer thread (ICE, DTLS, SCTP,
// reassembly, inbox). For each: pictures delivered per second, latency from
// the moment a picture is sent to the moment the connection thread has it
// whole, and the receiving side's CPU time per picture; for the direct path
// also the console's socket calls per picture, each a wineserver round trip.
// With --agent PORT both paths come instead from direct_path_agent.py, an
// aiortc peer outside Wine (scripts/bench-direct.sh runs the pair), so the
// sender no longer shares the console's wineserver.
// With the agent, each picture also goes the session's way after arrival
// (connection thread, decode, draw, Present) and is timed from its arrival
// (relay: read whole from the socket; direct: whole in the peer thread) to its
// Present; --no-show leaves that out, so the transport is timed alone.
// --show does the same with the bench's own senders in this process (the
// direct one on our WebRTC stack), so both peers are ours.
//   bench_direct_path.exe CLIP [--show | --agent PORT [--no-show]]
//   (python3 tests/clips/make_h264_clip.py CLIP bench 1920 1080 10 60)
#include <winsock2.h>
#include <ws2tcpip.h>
#include <objbase.h>
#include <timeapi.h>
#include <wincodec.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "base/handle.h"
#include "bench_support.h"
#include "net/ws_frames.h"
#include "p2p/chunk_reassembly.h"
#include "p2p/peer_thread.h"
#include "p2p/signalling.h"
#include "remote/incoming_messages.h"
#include "remote/picture_slots.h"
#include "remote/session_state.h"
#include "remote/video_pipeline.h"
#include "rtc/rtc_session.h"

using namespace vv;
using namespace std::chrono_literals;

namespace {

constexpr double interval_ms = 1000.0 / 60.0;

std::vector<std::string> read_clip(const char* path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<std::string> units;
  for (;;) {
    unsigned char len[4];
    if (!f.read(reinterpret_cast<char*>(len), 4)) break;
    const std::uint32_t n = len[0] | len[1] << 8 | len[2] << 16 | static_cast<std::uint32_t>(len[3]) << 24;
    std::string u(n, '\0');
    if (!f.read(u.data(), n)) break;
    units.push_back(std::move(u));
  }
  return units;
}

// The agent's H.264 picture message (kind 9).
std::string picture(std::uint32_t frame, const std::string& unit) {
  std::string m(7, '\0');
  m[0] = 9;
  for (int i = 0; i < 4; ++i) m[1 + i] = static_cast<char>(frame >> (8 * i));
  m[5] = frame == 0 ? 1 : 0;
  m[6] = 1;
  return m + unit;
}

std::uint32_t frame_of(std::string_view m) {
  return static_cast<std::uint8_t>(m[1]) | static_cast<std::uint8_t>(m[2]) << 8 | static_cast<std::uint8_t>(m[3]) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(m[4])) << 24;
}

struct Figures {
  std::vector<double> sent, arrived;  // per frame, wall ms
  double cpu_ms = 0;
  double first = 0, last = 0;
};

void report(const char* name, const Figures& f, std::size_t count) {
  std::vector<double> lat;
  for (std::size_t i = 0; i < count; ++i)
    if (f.arrived[i] > 0) lat.push_back(f.arrived[i] - f.sent[i]);
  std::sort(lat.begin(), lat.end());
  double sum = 0;
  for (double l : lat) sum += l;
  const double span_s = (f.last - f.first) / 1000.0;
  std::printf("%-7s %zu/%zu pictures, %.1f pictures/s, latency avg %.2f ms, p95 %.2f ms, max %.2f ms, "
              "receiving CPU %.0f us per picture\n",
              name, lat.size(), count, span_s > 0 ? static_cast<double>(lat.size() - 1) / span_s : 0.0,
              lat.empty() ? 0 : sum / static_cast<double>(lat.size()), lat.empty() ? 0 : lat[lat.size() * 95 / 100],
              lat.empty() ? 0 : lat.back(), lat.empty() ? 0 : f.cpu_ms * 1000.0 / static_cast<double>(lat.size()));
}

double epoch_ms() {
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  const auto ticks = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return static_cast<double>(ticks - 116444736000000000ULL) / 10000.0;
}

// ---- the session's picture path after arrival ----
// What the session does with a picture once it has arrived: the connection
// thread hands it to the session's message handler, which decodes it, and a
// window thread uploads, draws and presents it, woken by the render event, as
// the session window does. Each picture shown is timed from the arrival of its
// own access unit to the Present that shows it, once the run is over and the
// arrivals are known. One session and decoder for both paths: the relay's
// pictures are units 0..count-1, the direct ones follow.
class PicturePath {
 public:
  explicit PicturePath(std::size_t count)
      : count_(count), keys_(2 * count), frames_(2 * count), handed_at_(2 * count), done_at_(2 * count) {
    shown_.reserve(2 * count);
    session_ = remote::new_session_state(OwnedHandle(CreateEventW(nullptr, FALSE, FALSE, nullptr)), false);
    session_->connected.store(true);
    (void)CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&imaging_));
    context_ = std::make_unique<remote::DecodeContext>(remote::make_decode_context(session_, imaging_.Get()));
    (void)remote::handle_session_message(*context_, bench::h264_screen_message(1920, 1080));
    window_ = std::thread([this] { show(); });
  }
  ~PicturePath() { finish(); }
  // Ends the window thread; its figures are read after this.
  void finish() {
    stop_ = true;
    (void)SetEvent(session_->render_event.get());
    if (window_.joinable()) window_.join();
  }
  PicturePath(const PicturePath&) = delete;
  PicturePath& operator=(const PicturePath&) = delete;

  // On the connection thread, for each picture in arrival order; key: where
  // the path's own record holds its arrival.
  void hand_over(std::string_view m, std::size_t key) {
    const std::size_t unit = fed_++;
    if (unit < keys_.size()) {
      keys_[unit] = key;
      frames_[unit] = frame_of(m);
      handed_at_[unit] = epoch_ms();
    }
    busy_ = true;
    const double cpu0 = bench::thread_cpu_ms();
    const std::uint64_t before = session_->pictures_handled.load();
    (void)remote::handle_session_message(*context_, m);
    handler_cpu_ms += bench::thread_cpu_ms() - cpu0;
    if (session_->pictures_handled.load() != before && context_->decoder && context_->decoder->picture_unit &&
        *context_->decoder->picture_unit < keys_.size())
      newest_ = static_cast<std::size_t>(*context_->decoder->picture_unit) + 1;
    busy_ = false;
    if (unit < done_at_.size()) done_at_[unit] = epoch_ms();
    while (remote::take_outgoing(*session_)) {
    }
  }

  // Relay 0, direct 1; arrivals by key; send times and the moments each
  // picture's last byte left the sender (wire, named by from) by frame; epoch
  // ms. After finish().
  // Arrival is not the same moment on both paths: the relay's is its read by
  // the connection thread, after any wait in the socket, the direct one's is
  // when the peer thread had it whole. From the wire on, both count the same.
  void report(int leg, const char* name, const std::vector<double>& arrivals, const std::vector<double>& sent,
              const std::vector<double>& wire, const char* from) const {
    Leg l;
    std::vector<double> from_send, from_wire, handed, to_handler, busy, handler, after_handler, idle_wire;
    std::vector<bool> found_idle(2 * count_, false);
    const std::size_t begin = leg == 0 ? 0 : count_, end = std::min(fed_, leg == 0 ? count_ : 2 * count_);
    auto wire_of = [&](std::size_t u) { return frames_[u] < wire.size() ? wire[frames_[u]] : 0.0; };
    for (std::size_t u = begin; u < end; ++u) {
      if (keys_[u] < arrivals.size() && arrivals[keys_[u]] > 0) handed.push_back(handed_at_[u] - arrivals[keys_[u]]);
      handler.push_back(done_at_[u] - handed_at_[u]);
      if (wire_of(u) <= 0) continue;
      to_handler.push_back(handed_at_[u] - wire_of(u));
      // The connection thread still at the picture before when this one was on the wire.
      busy.push_back(u > begin ? std::max(0.0, std::min(done_at_[u - 1], handed_at_[u]) - wire_of(u)) : 0.0);
      found_idle[u] = busy.back() == 0.0;
    }
    // Between the path's first and last second: the process's first decoder
    // start-up (GStreamer's, a few hundred ms) falls on the relay's first
    // pictures, and the pictures the decoder holds at the relay's end come out
    // only when the direct path starts feeding it.
    constexpr std::size_t steady_margin = 60;
    Leg steady;
    std::vector<double> steady_from_send;
    for (const Shown& s : shown_) {
      if ((s.unit < count_) != (leg == 0)) continue;
      if (l.shown == 0) l.first = s.at;
      l.last = s.at;
      ++l.shown;
      const bool in_steady = s.unit - begin >= steady_margin && s.unit - begin + steady_margin < count_;
      if (in_steady) {
        if (steady.shown == 0) steady.first = s.at;
        steady.last = s.at;
        ++steady.shown;
      }
      if (!s.named) continue;
      if (keys_[s.unit] < arrivals.size() && arrivals[keys_[s.unit]] > 0) {
        l.latency.push_back(s.at - arrivals[keys_[s.unit]]);
        if (in_steady) steady.latency.push_back(l.latency.back());
      }
      if (frames_[s.unit] < sent.size() && sent[frames_[s.unit]] > 0) {
        from_send.push_back(s.at - sent[frames_[s.unit]]);
        if (in_steady) steady_from_send.push_back(from_send.back());
      }
      if (wire_of(s.unit) > 0) from_wire.push_back(s.at - wire_of(s.unit));
      if (wire_of(s.unit) > 0 && found_idle[s.unit]) idle_wire.push_back(s.at - wire_of(s.unit));
      after_handler.push_back(s.at - done_at_[s.unit]);
    }
    auto stats = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      double sum = 0;
      for (double x : v) sum += x;
      struct {
        double avg, median, p95;
      } out{v.empty() ? 0 : sum / static_cast<double>(v.size()), v.empty() ? 0 : v[v.size() / 2],
            v.empty() ? 0 : v[v.size() * 95 / 100]};
      return out;
    };
    const auto p = stats(l.latency);
    const auto h = stats(handed);
    const auto f = stats(from_send);
    const auto w = stats(from_wire);
    const auto t = stats(to_handler);
    const auto b = stats(busy);
    const auto d = stats(handler);
    const auto a = stats(after_handler);
    const auto i = stats(idle_wire);
    const double span_s = (l.last - l.first) / 1000.0;
    std::printf("%-7s arrival to Present: %llu pictures shown, %.1f shown/s, avg %.2f ms, median %.2f ms, "
                "p95 %.2f ms; of it arrival to the handler (the connection thread takes it): avg %.2f ms, "
                "median %.2f ms, p95 %.2f ms; the agent's send to Present: avg %.2f ms, median %.2f ms\n",
                name, static_cast<unsigned long long>(l.shown),
                span_s > 0 && l.shown > 1 ? static_cast<double>(l.shown - 1) / span_s : 0.0, p.avg, p.median, p.p95,
                h.avg, h.median, h.p95, f.avg, f.median);
    const auto sp = stats(steady.latency);
    const auto sf = stats(steady_from_send);
    const double steady_s = (steady.last - steady.first) / 1000.0;
    std::printf("%-7s between its first and last second: %llu pictures shown, %.1f shown/s; arrival to Present avg %.2f ms, "
                "median %.2f ms, p95 %.2f ms; the agent's send to Present avg %.2f ms, median %.2f ms, p95 %.2f ms\n",
                name, static_cast<unsigned long long>(steady.shown),
                steady_s > 0 && steady.shown > 1 ? static_cast<double>(steady.shown - 1) / steady_s : 0.0, sp.avg,
                sp.median, sp.p95, sf.avg, sf.median, sf.p95);
    std::printf("%-7s %s to Present: avg %.2f ms, median %.2f ms, "
                "p95 %.2f ms; of it to the handler avg %.2f ms, median %.2f ms, p95 %.2f ms (the connection thread "
                "still at the picture before: avg %.2f ms, median %.2f ms, p95 %.2f ms); the handler avg %.2f ms, "
                "median %.2f ms; its end to Present avg %.2f ms, median %.2f ms; for the %zu pictures shown that found "
                "the connection thread idle: avg %.2f ms, median %.2f ms, p95 %.2f ms\n",
                name, from, w.avg, w.median, w.p95, t.avg, t.median, t.p95, b.avg, b.median, b.p95, d.avg, d.median, a.avg,
                a.median, idle_wire.size(), i.avg, i.median, i.p95);
  }
  bool failed() const { return failed_; }

  double handler_cpu_ms = 0;  // the connection thread's decoding, kept out of the receiving CPU

 private:
  struct Leg {
    std::uint64_t shown = 0;
    double first = 0, last = 0;
    std::vector<double> latency;
  };
  struct Shown {
    std::size_t unit;
    double at;   // its Present, epoch ms
    bool named;  // the picture taken is surely the unit's
  };

  void show() {
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    kit::WindowOptions options;
    options.title = "bench";
    options.size = {1280, 720};
    options.resizable = true;
    auto window = kit::create_window(options);
    std::optional<gfx::Renderer> r;
    std::optional<remote::VideoPipeline> pipeline;
    if (window) {
      const kit::WindowState* ws = kit::window_state(*window);
      if (auto made = gfx::create_renderer(*window, static_cast<std::uint32_t>(ws->client_size.w),
                                           static_cast<std::uint32_t>(ws->client_size.h), ws->dpi, false))
        r.emplace(std::move(made).value());
      if (r)
        if (auto made = remote::create_video_pipeline(r->device.Get())) pipeline.emplace(std::move(made).value());
    }
    if (!pipeline) {
      failed_ = true;
      CoUninitialize();
      return;
    }
    kit::show_window(*window);
    HANDLE render_event = session_->render_event.get();
    while (!stop_) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      (void)MsgWaitForMultipleObjectsEx(1, &render_event, 250, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
      bool fresh;
      {
        std::lock_guard lock(session_->picture_lock);
        fresh = session_->picture.frame.has_value();
      }
      // The handler signals before it returns and names the picture's unit:
      // wait out that tail so the picture taken is the one named.
      while (fresh && busy_) std::this_thread::yield();
      const std::size_t newest = newest_;
      const std::uint64_t handled = session_->pictures_handled.load();
      remote::apply_picture_changes(*session_, *pipeline, r->device.Get(), r->immediate.Get());
      const bool named = handled == session_->pictures_handled.load();
      const remote::DrawRect rect{0, 0, static_cast<float>(r->width), static_cast<float>(r->height)};
      (void)remote::clear_around(*pipeline, *r, rect, 0x090F1C);
      if (pipeline->picture_width) (void)remote::draw_picture(*pipeline, *r, rect, remote::Sampler::Linear);
      gfx::begin_draw(*r);
      gfx::fill_rect(*r, {0, 0, static_cast<float>(r->width) * 96 / r->dpi, 40}, 0xE0101828);
      (void)gfx::end_draw(*r);
      gfx::present(*r);
      if (fresh && newest != 0) shown_.push_back(Shown{newest - 1, epoch_ms(), named});
    }
    CoUninitialize();
  }

  std::size_t count_;
  std::vector<std::size_t> keys_;   // per unit; the connection thread's
  std::vector<std::uint32_t> frames_;  // per unit
  std::vector<double> handed_at_;   // per unit: when the handler got it, epoch ms
  std::vector<double> done_at_;     // per unit: when the handler returned, epoch ms
  std::size_t fed_ = 0;
  std::vector<Shown> shown_;  // the window thread's
  remote::Session session_;
  Microsoft::WRL::ComPtr<IWICImagingFactory> imaging_;
  std::unique_ptr<remote::DecodeContext> context_;
  std::atomic<bool> busy_{false}, stop_{false}, failed_{false};
  std::atomic<std::size_t> newest_{0};  // unit + 1 of the newest decoded picture
  std::thread window_;
};

// ---- relay: WebSocket binary frames on loopback TCP ----
std::string server_frame(std::string_view payload) {
  std::string h;
  h.push_back(static_cast<char>(0x82));
  if (payload.size() < 126) {
    h.push_back(static_cast<char>(payload.size()));
  } else if (payload.size() < 65536) {
    h.push_back(126);
    h.push_back(static_cast<char>(payload.size() >> 8));
    h.push_back(static_cast<char>(payload.size()));
  } else {
    h.push_back(127);
    for (int i = 7; i >= 0; --i) h.push_back(static_cast<char>(static_cast<std::uint64_t>(payload.size()) >> (8 * i)));
  }
  return h + std::string(payload);
}

// With a picture path, each picture goes on to it from the reading thread.
Figures run_relay(const std::vector<std::string>& messages, PicturePath* path) {
  Figures f;
  f.sent.assign(messages.size(), 0);
  f.arrived.assign(messages.size(), 0);
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof a;
  bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(listener, 1);
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a);
  SOCKET server = accept(listener, nullptr, nullptr);
  u_long nb = 1;
  ioctlsocket(client, FIONBIO, &nb);
  std::atomic<bool> done{false};
  std::thread sender([&] {
    const double start = bench::wall_ms();
    for (std::size_t i = 0; i < messages.size(); ++i) {
      while (bench::wall_ms() < start + static_cast<double>(i) * interval_ms) std::this_thread::sleep_for(200us);
      const std::string frame = server_frame(messages[i]);
      f.sent[i] = epoch_ms();
      std::size_t off = 0;
      while (off < frame.size()) {
        const int n = send(server, frame.data() + off, static_cast<int>(frame.size() - off), 0);
        if (n <= 0) return;
        off += static_cast<std::size_t>(n);
      }
    }
  });
  net::WsParser parser;
  std::vector<char> buf(256 * 1024);
  std::size_t got = 0;
  const double cpu0 = bench::thread_cpu_ms();
  while (got < messages.size()) {
    const int n = recv(client, buf.data(), static_cast<int>(buf.size()), 0);
    if (n > 0) {
      parser.feed(std::string_view(buf.data(), static_cast<std::size_t>(n)));
      for (;;) {
        auto m = parser.next();
        if (!m || !*m) break;
        const std::uint32_t frame = frame_of((*m)->data);
        if (frame < messages.size()) {
          f.arrived[frame] = epoch_ms();
          if (got == 0) f.first = f.arrived[frame];
          f.last = f.arrived[frame];
          ++got;
          if (path) path->hand_over((*m)->data, frame);
        }
      }
    } else {
      WSAPOLLFD fd{client, POLLRDNORM, 0};
      (void)WSAPoll(&fd, 1, 1);
    }
  }
  f.cpu_ms = bench::thread_cpu_ms() - cpu0 - (path ? path->handler_cpu_ms : 0);
  done = true;
  sender.join();
  closesocket(client);
  closesocket(server);
  closesocket(listener);
  return f;
}

// ---- direct: the console's peer thread against a second stack on loopback UDP ----
// Socket calls of the console's side: how many, and the wall time they took.
struct CallCounts {
  std::atomic<std::uint64_t> receives{0}, empty_receives{0}, sends{0}, waits{0};
  std::atomic<double> receive_ms{0}, empty_receive_ms{0}, send_ms{0};
};

void add(std::atomic<double>& to, double v) {
  double old = to.load();
  while (!to.compare_exchange_weak(old, old + v)) {
  }
}

class CountingSocket final : public p2p::UdpSocket {
 public:
  CountingSocket(std::unique_ptr<p2p::UdpSocket> real, CallCounts& counts) : real_(std::move(real)), counts_(counts) {}
  std::optional<rtc::SocketAddr> local_address() override { return real_->local_address(); }
  bool send_to(const rtc::SocketAddr& to, std::string_view bytes) override {
    const double t0 = bench::wall_ms();
    const bool ok = real_->send_to(to, bytes);
    add(counts_.send_ms, bench::wall_ms() - t0);
    counts_.sends += 1;
    return ok;
  }
  std::optional<std::pair<rtc::SocketAddr, std::size_t>> receive(char* buf, std::size_t size) override {
    const double t0 = bench::wall_ms();
    auto got = real_->receive(buf, size);
    add(got ? counts_.receive_ms : counts_.empty_receive_ms, bench::wall_ms() - t0);
    counts_.receives += 1;
    if (!got) counts_.empty_receives += 1;
    return got;
  }

 private:
  std::unique_ptr<p2p::UdpSocket> real_;
  CallCounts& counts_;
};

void print_calls(const CallCounts& counts, std::size_t pictures) {
  const auto n = static_cast<double>(pictures);
  std::printf("direct: per picture %.1f datagrams received (%.1f reads finding none), %.1f sent, %.1f waits; "
              "a datagram read takes %.0f us, a read finding none %.0f us, a send %.0f us\n",
              static_cast<double>(counts.receives - counts.empty_receives) / n,
              static_cast<double>(counts.empty_receives) / n, static_cast<double>(counts.sends) / n,
              static_cast<double>(counts.waits) / n,
              counts.receives > counts.empty_receives
                  ? counts.receive_ms * 1000.0 / static_cast<double>(counts.receives - counts.empty_receives)
                  : 0.0,
              counts.empty_receives ? counts.empty_receive_ms * 1000.0 / static_cast<double>(counts.empty_receives) : 0.0,
              counts.sends ? counts.send_ms * 1000.0 / static_cast<double>(counts.sends) : 0.0);
}

// The real system, but with loopback as the only host address.
class LoopbackSystem final : public p2p::PeerSystem {
 public:
  CallCounts* counts = nullptr;  // the console's side counts its socket calls
  std::unique_ptr<p2p::PeerSystem> real = p2p::make_system_peer_env(p2p::PeerSettings{});
  p2p::Instant now() override { return real->now(); }
  std::optional<p2p::PeerCommand> wait_command(Channel<p2p::PeerCommand>& c, p2p::Instant d) override {
    return real->wait_command(c, d);
  }
  bool wait_datagrams(p2p::Instant deadline) override {
    if (counts) counts->waits += 1;
    return real->wait_datagrams(deadline);
  }
  std::function<void()> waker() override { return real->waker(); }
  std::unique_ptr<p2p::UdpSocket> bind_udp(std::uint32_t ip) override {
    auto s = real->bind_udp(ip);
    if (!s || !counts) return s;
    return std::make_unique<CountingSocket>(std::move(s), *counts);
  }
  std::optional<rtc::SocketAddr> resolve_stun() override { return std::nullopt; }
  p2p::StunTxid stun_transaction_id(std::size_t i) override { return real->stun_transaction_id(i); }
  std::vector<std::uint32_t> host_addresses() override { return {0x7F000001}; }
  void log(std::string_view line) override { std::printf("  %.*s\n", static_cast<int>(line.size()), line.data()); }
};

// The peer thread's loop; its CPU time from the moment pictures come direct.
double run_peer(p2p::PeerThreadState& state, const p2p::PeerHandle& handle, const std::atomic<bool>& stop) {
  double cpu0 = -1;
  while (!stop) {
    if (cpu0 < 0 && handle.direct->load()) cpu0 = bench::thread_cpu_ms();
    if (!p2p::peer_pass(state)) break;
  }
  return bench::thread_cpu_ms() - (cpu0 < 0 ? 0 : cpu0);
}

// With a picture path, each picture goes on to it from the thread that takes
// the inbox; whole: when the peer thread put each whole into the inbox, in order.
Figures run_direct(const std::vector<std::string>& messages, PicturePath* path, std::vector<double>& whole) {
  Figures f;
  f.sent.assign(messages.size(), 0);
  f.arrived.assign(messages.size(), 0);
  LoopbackSystem sys;
  CallCounts counts;
  sys.counts = &counts;
  p2p::PeerHandle handle;
  auto stats = std::make_shared<p2p::IceStats>();
  std::mutex relay_lock;
  std::vector<std::string> relayed;
  auto state = p2p::make_peer_state(handle, p2p::RelaySender([&](std::string m) {
                                      std::lock_guard l(relay_lock);
                                      relayed.push_back(std::move(m));
                                    }),
                                    stats, p2p::PeerSettings{}, sys);
  std::atomic<bool> stop{false};
  std::atomic<double> peer_cpu{0};
  handle.commands->send(p2p::PeerCommand{p2p::PeerCommand::Start});
  std::thread peer([&] { peer_cpu = run_peer(state, handle, stop); });
  auto take_relayed = [&](char kind, char sub) -> std::optional<std::string> {
    std::lock_guard l(relay_lock);
    for (auto& m : relayed)
      if (m.size() >= 2 && m[0] == kind && m[1] == sub) return m;
    return std::nullopt;
  };
  while (!take_relayed('\xF2', 1)) std::this_thread::sleep_for(1ms);

  // The agent's side: its own stack, socket and system, so its datagrams
  // never wake the console's thread.
  LoopbackSystem agent_sys;
  auto agent_sock = agent_sys.bind_udp(0x7F000001);
  const rtc::SocketAddr agent_addr = *agent_sock->local_address();
  rtc::RtcSession agent(sys.now());
  agent.add_local_candidate(rtc::CandidateType::Host, agent_addr, agent_addr);
  auto answer = agent.accept_offer(take_relayed('\xF2', 1)->substr(2), sys.now());
  p2p::PeerCommand sig{p2p::PeerCommand::Signal};
  sig.signal_kind = p2p::signal_answer;
  sig.text = *answer;
  handle.commands->send(std::move(sig));
  std::optional<std::uint16_t> channel;
  std::vector<char> buf(4096);
  p2p::Instant agent_timer = sys.now();
  // One pass of the agent's loop: datagrams in, its timers, datagrams out.
  auto drive_agent = [&] {
    while (auto got = agent_sock->receive(buf.data(), buf.size()))
      agent.handle_datagram(agent_sys.now(), got->first, agent_addr, std::string_view(buf.data(), got->second));
    if (agent_sys.now() >= agent_timer) agent.handle_timeout(agent_sys.now());
    for (;;) {
      auto o = agent.poll_output();
      if (o.kind == rtc::RtcOutput::Timeout) {
        agent_timer = o.at;
        break;
      }
      if (o.kind == rtc::RtcOutput::Transmit) (void)agent_sock->send_to(o.datagram.destination, o.datagram.bytes);
      if (o.kind == rtc::RtcOutput::ChannelOpen) channel = o.channel;
    }
  };
  auto wait_agent = [&](p2p::Instant until) { agent_sys.wait_datagrams(std::min(until, agent_timer)); };
  const double open_deadline = bench::wall_ms() + 10000;
  while ((!channel || !take_relayed('\xF4', 1)) && bench::wall_ms() < open_deadline) {
    drive_agent();
    wait_agent(agent_sys.now() + 1ms);
  }
  if (!channel) {
    std::printf("direct: the channel did not open\n");
    stop = true;
    peer.join();
    return f;
  }
  handle.direct->store(true);  // the agent reports pictures direct
  counts.receives = counts.empty_receives = counts.sends = counts.waits = 0;
  counts.receive_ms = counts.empty_receive_ms = counts.send_ms = 0;
  std::atomic<std::size_t> got{0};
  // Takes the inbox the way the connection thread does: woken by each message,
  // else after at most 1 ms (its wait on the relay socket).
  OwnedHandle arrived(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  whole.assign(messages.size(), 0);
  std::atomic<std::size_t> pushed{0};
  p2p::on_direct_message(handle, [h = arrived.get(), &pushed, &whole] {
    const std::size_t k = pushed++;
    if (k < whole.size()) whole[k] = epoch_ms();
    (void)SetEvent(h);
  });
  std::thread consumer([&] {
    (void)CoInitializeEx(nullptr, COINIT_MULTITHREADED);  // the decoder's thread
    std::size_t taken = 0;
    while (got < messages.size() && !stop) {
      for (auto& m : p2p::take_direct_messages(handle)) {
        const std::size_t k = taken++;
        const std::uint32_t frame = frame_of(m);
        if (frame < messages.size()) {
          f.arrived[frame] = epoch_ms();
          if (got == 0) f.first = f.arrived[frame];
          f.last = f.arrived[frame];
          ++got;
          if (path) path->hand_over(m, k);
        }
      }
      (void)WaitForSingleObject(arrived.get(), 1);
    }
    CoUninitialize();
  });
  const p2p::Instant start = agent_sys.now();
  auto due = [&](std::size_t i) {
    return start + std::chrono::duration_cast<p2p::Instant::duration>(std::chrono::duration<double, std::milli>(
                       static_cast<double>(i) * interval_ms));
  };
  std::uint32_t id = 0;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    while (agent_sys.now() < due(i)) {
      drive_agent();
      wait_agent(due(i));
    }
    const std::string& m = messages[i];
    f.sent[i] = epoch_ms();
    const auto count = static_cast<std::uint16_t>((m.size() + p2p::chunk_piece_length - 1) / p2p::chunk_piece_length);
    ++id;
    for (std::uint16_t c = 0; c < count; ++c)
      agent.send(*channel, p2p::encode_chunk(id, c, count, static_cast<std::int32_t>(m.size()),
                                             std::string_view(m).substr(c * p2p::chunk_piece_length,
                                                                        p2p::chunk_piece_length)));
    drive_agent();
  }
  // A slow picture path still holds pictures in the inbox.
  const double tail = bench::wall_ms() + (path ? 10000 : 5000);
  while (got < messages.size() && bench::wall_ms() < tail) {
    drive_agent();
    wait_agent(agent_sys.now() + 5ms);
  }
  stop = true;
  consumer.join();
  peer.join();
  p2p::on_direct_message(handle, nullptr);
  f.cpu_ms = peer_cpu;
  print_calls(counts, messages.size());
  return f;
}

// ---- both paths from an agent outside Wine (direct_path_agent.py) ----
// One loopback TCP connection is the relay: the agent sends WebSocket frames
// (pictures, signalling, at the end its send times), the bench sends it
// 4-byte big-endian length-prefixed messages (what the peer thread relays).
struct OutsideRun {
  Figures relay, direct;
  std::vector<double> on_wire;  // when each picture's last piece left the agent's stack
  std::vector<double> whole;    // when the peer thread put it whole into the inbox
  bool ok = false;
};

// Splits the direct path's latency at the moment the picture's last piece
// left the agent's SCTP stack: the sender's own pacing before it, the wire and
// the console after it.
void report_split(const Figures& direct, const std::vector<double>& on_wire, const std::vector<double>& whole) {
  std::vector<double> sender, console, peer_thread, hand_over;
  for (std::size_t i = 0; i < on_wire.size() && i < direct.arrived.size() && i < whole.size(); ++i) {
    if (on_wire[i] <= 0 || direct.arrived[i] <= 0 || whole[i] <= 0) continue;
    sender.push_back(on_wire[i] - direct.sent[i]);
    console.push_back(direct.arrived[i] - on_wire[i]);
    peer_thread.push_back(whole[i] - on_wire[i]);
    hand_over.push_back(direct.arrived[i] - whole[i]);
  }
  if (sender.empty()) return;
  auto avg_p95 = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v) sum += x;
    return std::make_pair(sum / static_cast<double>(v.size()), v[v.size() * 95 / 100]);
  };
  const auto [s_avg, s_p95] = avg_p95(sender);
  const auto [c_avg, c_p95] = avg_p95(console);
  const auto [p_avg, p_p95] = avg_p95(peer_thread);
  const auto [h_avg, h_p95] = avg_p95(hand_over);
  std::printf("direct: of that latency, handed to the agent's stack -> last piece sent: avg %.2f ms, p95 %.2f ms; "
              "last piece sent -> whole in the console: avg %.2f ms, p95 %.2f ms (to the peer thread's inbox "
              "avg %.2f ms, p95 %.2f ms; its hand-over to the connection thread avg %.2f ms, p95 %.2f ms)\n",
              s_avg, s_p95, c_avg, c_p95, p_avg, p_p95, h_avg, h_p95);
}

OutsideRun run_outside(std::size_t count, std::uint16_t port, PicturePath* path) {
  OutsideRun r;
  for (Figures* f : {&r.relay, &r.direct}) {
    f->sent.assign(count, 0);
    f->arrived.assign(count, 0);
  }
  r.on_wire.assign(count, 0);
  r.whole.assign(count, 0);
  SOCKET tcp = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (connect(tcp, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    std::printf("outside: no agent on port %u\n", port);
    return r;
  }
  std::mutex write_lock;
  auto to_agent = [&](std::string_view m) {
    std::lock_guard l(write_lock);
    const std::uint32_t n = static_cast<std::uint32_t>(m.size());
    std::string out{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
    out += m;
    std::size_t off = 0;
    while (off < out.size()) {
      const int w = send(tcp, out.data() + off, static_cast<int>(out.size() - off), 0);
      if (w <= 0) return;
      off += static_cast<std::size_t>(w);
    }
  };
  u_long nb = 1;
  ioctlsocket(tcp, FIONBIO, &nb);

  LoopbackSystem sys;
  CallCounts counts;
  sys.counts = &counts;
  p2p::PeerHandle handle;
  auto stats = std::make_shared<p2p::IceStats>();
  auto state = p2p::make_peer_state(handle, p2p::RelaySender([&](std::string m) { to_agent(m); }), stats,
                                    p2p::PeerSettings{}, sys);
  std::atomic<bool> stop{false};
  std::atomic<double> peer_cpu{0};
  std::thread peer([&] { peer_cpu = run_peer(state, handle, stop); });

  // The connection thread's part: the relay socket and the direct inbox in
  // one loop, woken by either.
  OwnedHandle ready(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  WSAEventSelect(tcp, ready.get(), FD_READ | FD_CLOSE);
  // Called on the peer thread as each picture goes whole into the inbox, in order.
  std::atomic<std::size_t> pushed{0};
  p2p::on_direct_message(handle, [h = ready.get(), &pushed, &r, count] {
    const std::size_t k = pushed++;
    if (k < count) r.whole[k] = epoch_ms();
    (void)SetEvent(h);
  });
  net::WsParser parser;
  std::vector<char> buf(256 * 1024);
  std::size_t relay_got = 0, direct_got = 0;
  bool started = false, relay_times = false, direct_times = false, wire_times = false;
  double relay_cpu = 0, cpu0 = bench::thread_cpu_ms();
  const double give_up = bench::wall_ms() + 120000;
  // Arrived whole: relay, read whole from the socket; direct, taken from the
  // inbox (the picture path times it from when the peer thread had it whole).
  auto arrived = [&](Figures& f, std::size_t& got, std::string_view m) {
    const std::uint32_t frame = frame_of(m);
    if (frame >= count || f.arrived[frame] > 0) return false;
    f.arrived[frame] = epoch_ms();
    if (got == 0) f.first = f.arrived[frame];
    f.last = f.arrived[frame];
    ++got;
    if (&f == &r.relay && got == count) relay_cpu = bench::thread_cpu_ms() - cpu0 - (path ? path->handler_cpu_ms : 0);
    return true;
  };
  std::size_t taken = 0;
  auto read_times = [&](std::vector<double>& to, std::string_view m) {
    for (std::size_t i = 0; i < count && 2 + 8 * (i + 1) <= m.size(); ++i) std::memcpy(&to[i], m.data() + 2 + 8 * i, 8);
  };
  // After the agent's send times, the pictures still queued (a slow picture
  // path holds them in the inbox) get at most 10 s more.
  double times_at = 0;
  while (bench::wall_ms() < give_up) {
    if (relay_times && direct_times && wire_times) {
      if (times_at == 0) times_at = bench::wall_ms();
      if (direct_got == count || bench::wall_ms() > times_at + 10000) break;
    }
    for (auto& m : p2p::take_direct_messages(handle)) {
      const std::size_t k = taken++;
      if (!m.empty() && m[0] == 9 && arrived(r.direct, direct_got, m) && path)
        path->hand_over(m, k);
    }
    const int n = recv(tcp, buf.data(), static_cast<int>(buf.size()), 0);
    if (n == 0 && !times_at) break;
    if (n <= 0) {
      if (n < 0 && WSAGetLastError() != WSAEWOULDBLOCK) break;
      (void)WaitForSingleObject(ready.get(), 1);
      continue;
    }
    parser.feed(std::string_view(buf.data(), static_cast<std::size_t>(n)));
    for (;;) {
      auto got = parser.next();
      if (!got || !*got) break;
      const std::string& m = (*got)->data;
      if (m.size() < 2) continue;
      const auto kind = static_cast<std::uint8_t>(m[0]);
      if (kind == 9) {
        if (arrived(r.relay, relay_got, m) && path) path->hand_over(m, frame_of(m));
        if (relay_got == count && !started) {
          // The relay leg is over: now the direct path.
          started = true;
          handle.commands->send(p2p::PeerCommand{p2p::PeerCommand::Start});
        }
      } else if (kind == 0xF2) {
        p2p::PeerCommand c{p2p::PeerCommand::Signal};
        c.signal_kind = static_cast<std::uint8_t>(m[1]);
        c.text = m.substr(2);
        handle.commands->send(std::move(c));
      } else if (kind == 0xF4) {
        handle.direct->store(m[1] == 1);
        if (m[1] == 1) {
          counts.receives = counts.empty_receives = counts.sends = counts.waits = 0;
          counts.receive_ms = counts.empty_receive_ms = counts.send_ms = 0;
        }
      } else if (kind == 0xFE) {
        if (m[1] == 0) {
          read_times(r.relay.sent, m);
          relay_times = true;
        } else if (m[1] == 1) {
          read_times(r.direct.sent, m);
          direct_times = true;
        } else {
          read_times(r.on_wire, m);
          wire_times = true;
        }
      }
    }
  }
  r.relay.cpu_ms = relay_cpu;
  stop = true;
  handle.commands->send(p2p::PeerCommand{p2p::PeerCommand::Shutdown});
  peer.join();
  p2p::on_direct_message(handle, nullptr);
  r.direct.cpu_ms = peer_cpu;
  closesocket(tcp);
  r.ok = relay_times && direct_times;
  if (!r.ok) std::printf("outside: the agent did not finish (relay %zu, direct %zu pictures)\n", relay_got, direct_got);
  print_calls(counts, count);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: bench_direct_path CLIP\n");
    return 2;
  }
  const auto units = read_clip(argv[1]);
  if (units.empty()) {
    std::printf("no pictures in %s\n", argv[1]);
    return 1;
  }
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  // As the connection thread: COM for the decoder, a 1 ms timer.
  (void)CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  timeBeginPeriod(1);
  std::vector<std::string> messages;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    messages.push_back(picture(static_cast<std::uint32_t>(i), units[i]));
    bytes += messages.back().size();
  }
  std::printf("clip: %zu pictures, %.1f kB on average, sent at 60 per second\n", messages.size(),
              static_cast<double>(bytes) / 1024.0 / static_cast<double>(messages.size()));
  Figures relay, direct;
  std::vector<double> on_wire, whole;
  if (argc >= 4 && std::string_view(argv[2]) == "--agent") {
    std::printf("both paths from the agent outside Wine (aiortc)\n");
    OutsideRun r;
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[3]));
    if (argc >= 5 && std::string_view(argv[4]) == "--no-show") {
      std::printf("pictures end at the connection thread (no decode, draw or Present)\n");
      r = run_outside(messages.size(), port, nullptr);
      if (!r.ok) return 1;
    } else {
      PicturePath path(messages.size());
      r = run_outside(messages.size(), port, &path);
      if (!r.ok) return 1;
      Sleep(200);  // the last picture's Present
      path.finish();
      if (path.failed()) std::printf("picture path: no window or renderer\n");
      // The relay's bytes are on the loopback connection as the agent sends them.
      path.report(0, "relay:", r.relay.arrived, r.relay.sent, r.relay.sent, "last byte on the wire (the console's share)");
      path.report(1, "direct:", r.whole, r.direct.sent, r.on_wire, "last byte on the wire (the console's share)");
    }
    relay = std::move(r.relay);
    direct = std::move(r.direct);
    on_wire = std::move(r.on_wire);
    whole = std::move(r.whole);
  } else if (argc >= 3 && std::string_view(argv[2]) == "--show") {
    std::printf("both paths from the bench's own senders in this process; each picture shown\n");
    PicturePath path(messages.size());
    relay = run_relay(messages, &path);
    direct = run_direct(messages, &path, whole);
    Sleep(200);  // the last picture's Present
    path.finish();
    if (path.failed()) std::printf("picture path: no window or renderer\n");
    // The relay's bytes are on the wire as they are sent; the direct sender's
    // own stack paces them, and that is counted here.
    path.report(0, "relay:", relay.arrived, relay.sent, relay.sent, "the send");
    path.report(1, "direct:", whole, direct.sent, direct.sent, "the send");
  } else {
    relay = run_relay(messages, nullptr);
    direct = run_direct(messages, nullptr, whole);
  }
  report("relay:", relay, messages.size());
  report("direct:", direct, messages.size());
  report_split(direct, on_wire, whole);
  const double per_relay = relay.cpu_ms * 1000.0 / static_cast<double>(messages.size());
  const double per_direct = direct.cpu_ms * 1000.0 / static_cast<double>(messages.size());
  std::printf("direct stack adds %.0f us CPU per picture over the relay path\n", per_direct - per_relay);
  return 0;
}
