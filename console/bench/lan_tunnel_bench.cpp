// LAN tunnel throughput.
//
//   bench_lan_tunnel.exe http://127.0.0.1:PORT [MiB] [idle seconds]
// against the test server's LAN relay and agent: the bytes through a console
// tunnel (loopback listener, connection pump, frame queue, tunnel pump, relay,
// agent, echo device and back), beside the relay's own rate in the same run:
// a bare WebSocket client that sends the agent the same tunnel frames itself.
// Both keep the same bytes in flight (tunnel_echo.h). Then the processor time
// of the whole process while its eight tunnels and listeners sit idle.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_support.h"
#include "lan/tunnel.h"
#include "support/test_server.h"
#include "tunnel_echo.h"

using namespace vv;

namespace {

// The echo device of the test agent.
constexpr const char* echo_host = "192.168.88.1";
constexpr std::uint16_t echo_port = 8291;

double relay_alone(const std::string& base, const std::string& data) {
  const nlohmann::json d = testing_support::control_call(base, "POST", "/__test/lan/session");
  if (!d.is_object()) return 0;
  auto ws = net::connect_websocket(base, d["viewer"]["path"].get<std::string>(), std::nullopt);
  if (!ws) return 0;
  (void)ws->write({net::WsMessage::Binary, d["viewer"]["ticket"].get<std::string>(), 0});
  (void)ws->write({net::WsMessage::Binary, lan::encode_tunnel_open(1, echo_port, echo_host), 0});
  (void)ws->flush();
  return bench::relay_echo_round_trip(*ws, data);
}

double through_tunnel(const std::shared_ptr<lan::TunnelRegistry>& registry, int run, const std::string& data) {
  auto info = lan::open_tunnel_listener(registry, "bench", "dev-" + std::to_string(run), echo_port, false);
  if (!info || !info->reachable) {
    std::fprintf(stderr, "tunnel: %s\n", info ? info->probe_error.c_str() : info.error().message.c_str());
    return 0;
  }
  auto addr = net::parse_sockaddr(info->address);
  if (!addr) return 0;
  auto s = net::connect_tcp(*addr, std::chrono::milliseconds(6000));
  if (!s) return 0;
  return bench::socket_round_trip(*s, data);
}

}  // namespace

int main(int argc, char** argv) {
  if (!net::ensure_winsock() || argc < 2) {
    std::fprintf(stderr, "usage: bench_lan_tunnel http://127.0.0.1:PORT [MiB] [idle seconds]\n");
    return 2;
  }
  const std::string base = argv[1];
  const std::size_t mib = argc >= 3 ? static_cast<std::size_t>(std::atoi(argv[2])) : 100;
  const int idle_seconds = argc >= 4 ? std::atoi(argv[3]) : 60;
  auto client = api::connect(base);
  if (!client || !api::store_auth_reply(*client, testing_support::control_call(base, "POST", "/__test/auth/issue")))
    return 1;
  auto registry = std::make_shared<lan::TunnelRegistry>(*client);
  const std::string data(mib << 20, 'x');
  // Relay, tunnel, tunnel, relay, four times: a load that drifts during the
  // run weighs on both alike. Beside the speeds, this process's processor time
  // per MiB (the relay's own client and the local program live here too).
  constexpr int blocks = 4;
  double relay = 0, tunnel = 0, relay_cpu = 0, tunnel_cpu = 0;
  std::vector<double> block_ratios;
  for (int block = 0; block < blocks; ++block) {
    double block_relay = 0, block_tunnel = 0;
    for (int i = 0; i < 4; ++i) {
      const bool through = i == 1 || i == 2;
      const double cpu_before = bench::process_cpu_ms();
      const double r = through ? through_tunnel(registry, block * 4 + i, data) : relay_alone(base, data);
      if (r <= 0) return 1;
      (through ? block_tunnel : block_relay) += r / 2;
      (through ? tunnel_cpu : relay_cpu) += (bench::process_cpu_ms() - cpu_before) / (2 * blocks);
    }
    relay += block_relay / blocks;
    tunnel += block_tunnel / blocks;
    block_ratios.push_back(block_tunnel / block_relay);
    std::printf("  block %d: tunnel %.2f MB/s, relay %.2f MB/s, ratio %.2f\n", block + 1, block_tunnel / 1e6,
                block_relay / 1e6, block_tunnel / block_relay);
  }
  std::sort(block_ratios.begin(), block_ratios.end());
  std::printf("%zu MiB each way, eight times each: console tunnel %.2f MB/s (%.1f ms processor per MiB), the relay's "
              "own %.2f MB/s (%.1f ms per MiB), ratio %.2f (blocks %.2f to %.2f, median %.2f)\n",
              mib, tunnel / 1e6, tunnel_cpu / static_cast<double>(mib), relay / 1e6,
              relay_cpu / static_cast<double>(mib), tunnel / relay, block_ratios.front(), block_ratios.back(),
              (block_ratios[1] + block_ratios[2]) / 2);
  // The tunnels stay open with no connection: their pumps only wait.
  const double before = bench::process_cpu_ms();
  Sleep(static_cast<DWORD>(idle_seconds) * 1000);
  const double used = bench::process_cpu_ms() - before;
  std::printf("idle tunnels for %d s: %.0f ms processor (%.2f %% of one core)\n", idle_seconds, used,
              used / (10.0 * idle_seconds));
  return 0;
}
