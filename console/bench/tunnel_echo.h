#pragma once
// What the tunnel benchmarks share: bytes through a local socket and back,
// and the relay's own rate for one tunnelled connection to an echo device.
#include <winsock2.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <string>
#include <thread>

#include "lan/tunnel_frame.h"
#include "net/websocket.h"

namespace vv::bench {

// Bytes on their way at any time, the same through the console and straight
// through the relay.
inline constexpr std::size_t echo_window = 8 << 20;

// Writes the bytes and reads them back, with at most `window` bytes on their
// way at any time (as many as the relay's own client keeps in flight); bytes a
// second, 0 on a short read.
inline double socket_round_trip(net::Socket& s, const std::string& data, std::size_t window = echo_window) {
  using Clock = std::chrono::steady_clock;
  std::mutex lock;
  std::condition_variable returned;
  std::size_t got = 0;
  bool reader_done = false;
  const auto start = Clock::now();
  std::thread writer([&] {
    std::size_t at = 0;
    while (at < data.size()) {
      {
        std::unique_lock wait(lock);
        returned.wait(wait, [&] { return reader_done || at - got < window; });
        if (reader_done) return;
      }
      const std::size_t room = std::min<std::size_t>(std::min<std::size_t>(data.size() - at, 1 << 16), window);
      const int n = send(s.get(), data.data() + at, static_cast<int>(room), 0);
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
    }
  });
  std::string buf(1 << 16, '\0');
  std::size_t total = 0;
  while (total < data.size()) {
    const int n = recv(s.get(), buf.data(), static_cast<int>(buf.size()), 0);
    if (n <= 0) break;
    total += static_cast<std::size_t>(n);
    {
      std::lock_guard g(lock);
      got = total;
    }
    returned.notify_one();
  }
  {
    std::lock_guard g(lock);
    reader_done = true;
  }
  returned.notify_one();
  writer.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return total == data.size() ? static_cast<double>(data.size()) / seconds : 0;
}

// Connection 1 of a relay WebSocket whose open frame went out already: data
// frames of 32 KiB, echoed back as kind 13.
inline double relay_echo_round_trip(net::WebSocket& ws, const std::string& data) {
  using Clock = std::chrono::steady_clock;
  const std::size_t frame_bytes = 32 << 10;
  const std::size_t window = echo_window;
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
