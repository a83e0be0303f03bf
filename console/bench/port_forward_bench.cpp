// Port-forward throughput: bytes a second through a forward to a loopback
// echo device, beside the same bytes sent straight to the echo device in the
// same run. The agent's side runs in-process: it connects to the echo device
// on each open frame and hands the device's bytes back to the forward table
// as the session's message handler would.
#include <winsock2.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "fwd/port_forward.h"
#include "lan/tunnel_frame.h"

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

// Writes the bytes and reads them back; bytes a second, 0 on a short read.
double round_trip(net::Socket& s, const std::string& data) {
  const auto start = Clock::now();
  std::thread writer([&] {
    std::size_t at = 0;
    while (at < data.size()) {
      const int n = send(s.get(), data.data() + at, static_cast<int>(std::min<std::size_t>(data.size() - at, 1 << 16)), 0);
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
    }
  });
  std::string buf(1 << 16, '\0');
  std::size_t got = 0;
  while (got < data.size()) {
    const int n = recv(s.get(), buf.data(), static_cast<int>(buf.size()), 0);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  writer.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return got == data.size() ? static_cast<double>(data.size()) / seconds : 0;
}

}  // namespace

int main() {
  if (!net::ensure_winsock()) return 1;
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
