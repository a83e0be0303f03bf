// Messages through a session's queue and connection pump on loopback, against
// the test server's relay in echo mode (every message comes back as a chat
// message). Prints messages per second and the latency the pump adds per
// message at 60 messages per second, next to a plain blocking WebSocket.
//
//   bench_session.exe http://127.0.0.1:PORT
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <timeapi.h>

#include "net/websocket.h"
#include "relay_session.h"
#include "remote/connection_thread.h"
#include "support/test_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace vv;

// The array holds six bytes with its terminator, but the comparisons and the append below use the
// text alone, which is the 5 in the offsets.
constexpr char kMagic[] = "BENCH";

std::int64_t now_ns() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// Builds 214 bytes: 0x8B, five of magic, the eight raw bytes of the stamp from offset 6, then the
// filler. The stamp keeps host byte order because the same process reads it back.
std::string stamped(std::int64_t ns) {
  std::string m = "\x8B";
  m += kMagic;
  m.append(reinterpret_cast<const char*>(&ns), sizeof ns);
  m.append(200, 'x');  // the size of a small input or acknowledgement burst
  return m;
}

// Collects the echoed stamps: latency of each in nanoseconds.
class EchoHandler : public remote::IncomingHandler {
 public:
  std::optional<std::string> handle(std::string_view m) override {
    // 0x0A, then the original 0x8B message.
    if (m.size() >= 2 + 5 + 8 && static_cast<std::uint8_t>(m[0]) == 10 && m.substr(2, 5) == kMagic) {
      std::int64_t sent;
      // The echo puts one byte in front, so the stamp moves from offset 6 to 7; memcpy avoids a
      // misaligned read there.
      std::memcpy(&sent, m.data() + 7, sizeof sent);
      std::lock_guard lock(mu);
      latencies.push_back(now_ns() - sent);
      // Raised after the push and under the lock, so a waiter that sees the count and then takes
      // the lock finds that many entries. Being atomic, it can be polled without the lock.
      count.fetch_add(1);
    }
    return std::nullopt;
  }
  std::mutex mu;
  std::vector<std::int64_t> latencies;
  std::atomic<std::size_t> count{0};
};

// Takes a copy, so the caller's order survives the sort, and returns milliseconds. With 600
// samples, p 0.5 picks index 300 and p 0.99 index 594; the clamp keeps p = 1 inside the vector.
double percentile(std::vector<std::int64_t> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return static_cast<double>(v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))]) / 1e6;
}

// Tests the condition before the deadline, so a condition already met succeeds even with no time
// left.
bool wait_for(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto until = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_session http://127.0.0.1:PORT\n");
    return 2;
  }
  const std::string base = argv[1];
  testing_support::control_call(base, "POST", "/__test/relay/reset");
  testing_support::control_call(base, "POST", "/__test/relay/config", {{"echo", true}});
  // Without the finer timer, the 16.667 ms pacing sleeps and the 200 µs polls could stretch to the
  // coarser default tick.
  timeBeginPeriod(1);

  // Baseline: the same echo through a plain blocking WebSocket.
  std::vector<std::int64_t> baseline;
  {
    auto ws = testing_support::open_relay_viewer(base);
    if (!ws) {
      std::fprintf(stderr, "relay: %s\n", ws.error().message.c_str());
      return 1;
    }
    for (int i = 0; i < 600; ++i) {
      const auto sent = now_ns();
      (void)ws->write({net::WsMessage::Binary, stamped(sent), 0});
      (void)ws->flush();
      // Skips other traffic until the echo arrives, so one message at most is in flight here. The
      // size test also keeps compare from throwing on a short message.
      for (;;) {
        auto m = ws->read();
        if (!m) return 1;
        if (m->kind == net::WsMessage::Binary && m->data.size() > 7 && m->data.compare(2, 5, kMagic) == 0) break;
      }
      baseline.push_back(now_ns() - sent);
      std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
  }

  auto session = remote::new_session_state(OwnedHandle(CreateEventW(nullptr, FALSE, FALSE, nullptr)), false);
  // Borrowed: the unique_ptr goes to the connection. It is followed only before the session is
  // told to close; after the join it is merely tested for null.
  EchoHandler* handler = nullptr;
  remote::ConnectionInputs in = bench::relay_session_inputs(base, session);
  in.make_handler = [&handler](const remote::Session&, const p2p::PeerHandle&)
      -> Result<std::unique_ptr<remote::IncomingHandler>> {
    auto h = std::make_unique<EchoHandler>();
    handler = h.get();
    return std::unique_ptr<remote::IncomingHandler>(std::move(h));
  };
  std::thread conn([&in] { remote::connection_thread(std::move(in)); });
  // Both are needed, since the code below dereferences the handler.
  if (!wait_for([&] { return session->connected.load() && handler; }, std::chrono::seconds(20))) {
    std::fprintf(stderr, "the session did not connect\n");
    return 1;
  }

  // Latency at 60 messages per second.
  for (int i = 0; i < 600; ++i) {
    // Stamped before queueing, so time spent waiting in the queue counts as latency. Unlike the
    // baseline, the next message does not wait for this echo.
    remote::queue_message(*session, stamped(now_ns()));
    std::this_thread::sleep_for(std::chrono::microseconds(16667));
  }
  wait_for([&] { return handler->count.load() >= 600; }, std::chrono::seconds(30));
  std::vector<std::int64_t> paced;
  {
    // Copy, clear and reset share one lock, so no echo can land between them and the burst counts
    // from zero.
    std::lock_guard lock(handler->mu);
    paced = handler->latencies;
    handler->latencies.clear();
    handler->count = 0;
  }

  // Throughput: 20,000 messages queued at once.
  const int burst = 20000;
  // Started before the first message is queued, so the rate includes the cost of queueing: 20,000
  // echoes in 2 s would print 10,000 messages/s.
  const auto t0 = Clock::now();
  for (int i = 0; i < burst; ++i) remote::queue_message(*session, stamped(now_ns()));
  const bool all = wait_for([&] { return handler->count.load() >= static_cast<std::size_t>(burst); }, std::chrono::seconds(120));
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();

  session->window_closed = true;
  conn.join();
  timeEndPeriod(1);

  const double base_med = percentile(baseline, 0.5), base_p99 = percentile(baseline, 0.99);
  const double pump_med = percentile(paced, 0.5), pump_p99 = percentile(paced, 0.99);
  std::printf("plain WebSocket echo at 60/s: median %.3f ms, p99 %.3f ms (%zu messages)\n", base_med, base_p99,
              baseline.size());
  std::printf("queue + pump echo at 60/s:    median %.3f ms, p99 %.3f ms (%zu messages)\n", pump_med, pump_p99,
              paced.size());
  // These are differences between percentiles of two separate runs, not percentiles of paired
  // differences, so noise can make them negative.
  std::printf("added by queue and pump: median %.3f ms, p99 %.3f ms per message\n", pump_med - base_med,
              pump_p99 - base_p99);
  std::printf("burst of %d through queue, pump and relay echo: %s%.0f messages/s (%.2f s)\n", burst,
              all ? "" : "INCOMPLETE ", static_cast<double>(handler ? burst : 0) / seconds, seconds);
  return 0;
}
