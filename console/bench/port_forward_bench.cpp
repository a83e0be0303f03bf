// Port-forward throughput.
//
//   bench_port_forward.exe
// bytes a second through a forward to a loopback echo device, beside the same
// bytes sent straight to the echo device in the same run. The agent's side
// runs in-process: it connects to the echo device on each open frame and
// hands the device's bytes back to the forward table as the session's message
// handler would.
//
//   bench_port_forward.exe http://127.0.0.1:PORT [MiB]
// against the test server's relay and agent: the same bytes through a
// console forward (listener, session queue, connection thread, relay, agent,
// echo device and back through the session's message handler), beside the
// relay's own throughput: a bare WebSocket client that sends the agent the
// same tunnel frames itself, with as many bytes in flight.
#include <winsock2.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "bench_support.h"
#include "tunnel_echo.h"
#include "fwd/port_forward.h"
#include "lan/tunnel_frame.h"
#include "net/websocket.h"
#include "remote/connection_thread.h"
#include "relay_session.h"
#include "remote/incoming_handler.h"
#include "support/test_server.h"

using namespace vv;
using Clock = std::chrono::steady_clock;

namespace {

net::Socket connect_loopback(std::uint16_t port) {
  net::Socket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return net::Socket();
  const BOOL no_delay = TRUE;
  setsockopt(s.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay), sizeof no_delay);
  return s;
}

std::uint16_t start_echo_server() {
  SOCKET l = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(l, 16);
  int len = sizeof a;
  getsockname(l, reinterpret_cast<sockaddr*>(&a), &len);
  std::thread([l] {
    for (;;) {
      SOCKET c = accept(l, nullptr, nullptr);
      if (c == INVALID_SOCKET) return;
      std::thread([c] {
        std::string buf(65536, '\0');
        for (;;) {
          const int n = recv(c, buf.data(), static_cast<int>(buf.size()), 0);
          if (n <= 0) break;
          int at = 0;
          while (at < n) {
            const int w = send(c, buf.data() + at, n - at, 0);
            if (w <= 0) break;
            at += w;
          }
        }
        closesocket(c);
      }).detach();
    }
  }).detach();
  return ntohs(a.sin_port);
}

struct AgentSim final : fwd::MessageSink {
  std::shared_ptr<fwd::ForwardTable> table;
  std::uint16_t echo_port = 0;
  std::mutex lock;
  std::map<std::uint32_t, std::shared_ptr<net::Socket>> devices;

  void send(std::string message) override {
    const auto f = lan::decode_tunnel_frame(message);
    if (!f) return;
    std::shared_ptr<net::Socket> device;
    if (f->kind == 0x8E) {
      device = std::make_shared<net::Socket>(connect_loopback(echo_port));
      {
        std::lock_guard g(lock);
        devices[f->connection] = device;
      }
      std::thread([this, device, id = f->connection] {
        std::string buf(65536, '\0');
        for (;;) {
          const int n = recv(device->get(), buf.data(), static_cast<int>(buf.size()), 0);
          if (n <= 0) return;
          fwd::apply_remote_data(*table, *this, id, std::string_view(buf.data(), static_cast<std::size_t>(n)));
        }
      }).detach();
      return;
    }
    {
      std::lock_guard g(lock);
      const auto it = devices.find(f->connection);
      if (it == devices.end()) return;
      device = it->second;
    }
    if (f->kind == 0x8F) {
      std::string_view rest = f->payload;
      while (!rest.empty()) {
        const int w = ::send(device->get(), rest.data(), static_cast<int>(rest.size()), 0);
        if (w <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(w));
      }
    } else if (f->kind == 0x90) {
      shutdown(device->get(), SD_BOTH);
    }
  }
};

double round_trip(net::Socket& s, const std::string& data) { return bench::socket_round_trip(s, data); }

// The relay's own throughput for one tunnelled connection to the echo device.
double relay_round_trip(const std::string& base, std::uint16_t echo, const std::string& data) {
  auto ws = testing_support::open_relay_viewer(base);
  if (!ws) {
    std::fprintf(stderr, "relay: %s\n", ws.error().message.c_str());
    return 0;
  }
  (void)ws->write({net::WsMessage::Binary, lan::encode_tunnel_open(1, echo, "127.0.0.1"), 0});
  (void)ws->flush();
  return bench::relay_echo_round_trip(*ws, data);
}

// The same bytes through a forward of a real session against the relay.
double session_round_trip(const std::string& base, std::uint16_t echo, const std::string& data) {
  auto session = remote::new_session_state(OwnedHandle(CreateEventW(nullptr, FALSE, FALSE, nullptr)), false);
  remote::ConnectionInputs in = bench::relay_session_inputs(base, session);
  in.make_handler = &remote::make_incoming_handler;
  std::thread conn([&in] { remote::connection_thread(std::move(in)); });
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (!session->connected.load() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  double through = 0;
  if (session->connected.load()) {
    auto bound = fwd::start_port_forward(session->forwards, remote::make_forward_sink(session), 0, "127.0.0.1", echo);
    if (bound) {
      net::Socket forwarded = connect_loopback(bound->port);
      through = round_trip(forwarded, data);
    }
  } else {
    std::fprintf(stderr, "the session did not connect\n");
  }
  fwd::close_all(*session->forwards);
  session->window_closed = true;
  conn.join();
  return through;
}

int against_relay(const std::string& base, std::size_t mib) {
  const std::uint16_t echo = start_echo_server();
  const std::string data(mib << 20, 'x');
  // No pictures: the relay carries the forwarded bytes only.
  const auto fresh_relay = [&] {
    testing_support::control_call(base, "POST", "/__test/relay/reset");
    testing_support::control_call(base, "POST", "/__test/relay/config", {{"pictures", 0}});
  };
  // Relay, forward, forward, relay, twice: a load that drifts during the run
  // weighs on both alike. Beside the speeds, this process's processor time
  // per MiB (the echo device lives here in both).
  double relay = 0, through = 0, relay_cpu = 0, through_cpu = 0;
  for (int i = 0; i < 8; ++i) {
    fresh_relay();
    const bool forward = i % 4 == 1 || i % 4 == 2;
    const double cpu_before = bench::process_cpu_ms() / 1000;
    const double r = forward ? session_round_trip(base, echo, data) : relay_round_trip(base, echo, data);
    if (r <= 0) return 1;
    (forward ? through : relay) += r / 4;
    (forward ? through_cpu : relay_cpu) += (bench::process_cpu_ms() / 1000 - cpu_before) / 4;
  }
  std::printf("%zu MiB each way, four times each: console forward %.2f MB/s (%.0f ms processor per MiB), the relay's "
              "own %.2f MB/s (%.0f ms per MiB), ratio %.2f\n",
              mib, through / 1e6, 1000 * through_cpu / static_cast<double>(mib), relay / 1e6,
              1000 * relay_cpu / static_cast<double>(mib), through / relay);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!net::ensure_winsock()) return 1;
  if (argc >= 2) return against_relay(argv[1], argc >= 3 ? static_cast<std::size_t>(std::atoi(argv[2])) : 16);
  const std::uint16_t echo = start_echo_server();
  const std::string data(64 << 20, 'x');
  auto table = std::make_shared<fwd::ForwardTable>();
  auto agent = std::make_shared<AgentSim>();
  agent->table = table;
  agent->echo_port = echo;
  auto bound = fwd::start_port_forward(table, agent, 0, "127.0.0.1", echo);
  if (!bound) return 1;
  for (int run = 0; run < 3; ++run) {
    net::Socket direct = connect_loopback(echo);
    const double anchor = round_trip(direct, data);
    net::Socket forwarded = connect_loopback(bound->port);
    const double through = round_trip(forwarded, data);
    std::printf("run %d: forward %.1f MB/s, straight to the echo device %.1f MB/s, ratio %.2f\n", run + 1,
                through / 1e6, anchor / 1e6, anchor > 0 ? through / anchor : 0.0);
  }
  fwd::close_all(*table);
  return 0;
}
