#pragma once
// What the tunnel benchmarks share: bytes through a local socket and back,
// and the relay's own rate for one tunnelled connection to an echo device.
#include <winsock2.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "lan/tunnel_frame.h"
#include "net/websocket.h"

namespace vv::bench {

// Writes the bytes and reads them back; bytes a second, 0 on a short read.
inline double socket_round_trip(net::Socket& s, const std::string& data) {
  using Clock = std::chrono::steady_clock;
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

// Connection 1 of a relay WebSocket whose open frame went out already: data
// frames of 32 KiB with 2 MiB in flight, echoed back as kind 13.
inline double relay_echo_round_trip(net::WebSocket& ws, const std::string& data) {
  using Clock = std::chrono::steady_clock;
  const std::size_t frame_bytes = 32 << 10;
  const std::size_t window = 2 << 20;
  std::size_t sent = 0, got = 0;
  const auto start = Clock::now();
  while (got < data.size()) {
    while (sent < data.size() && sent - got < window) {
      const std::size_t n = std::min(frame_bytes, data.size() - sent);
      if (!ws.write({net::WsMessage::Binary, lan::encode_tunnel_data(1, std::string_view(data).substr(sent, n)), 0}))
        return 0;
      sent += n;
    }
    if (!ws.flush()) return 0;
    auto m = ws.read();
    if (!m) return 0;
    const auto f = lan::decode_tunnel_frame(m->data);
    if (!f || f->connection != 1) continue;
    if (f->kind == 14) return 0;
    if (f->kind == 13) got += f->payload.size();
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  (void)ws.write({net::WsMessage::Binary, lan::encode_tunnel_close(1), 0});
  (void)ws.close(1000);
  return static_cast<double>(data.size()) / seconds;
}

}  // namespace vv::bench
