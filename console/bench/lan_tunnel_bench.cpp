// LAN tunnel throughput.
//
//   bench_lan_tunnel.exe http://127.0.0.1:PORT [MiB] [idle seconds]
// against the test server's LAN relay and agent: the bytes through a console
// tunnel (loopback listener, connection pump, frame queue, tunnel pump, relay,
// agent, echo device and back), beside the relay's own rate in the same run:
// a bare WebSocket client that sends the agent the same tunnel frames itself,
// with 2 MiB in flight. Then the processor time of the idle tunnel.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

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
  // Relay, tunnel, tunnel, relay: a load that drifts during the run weighs on both alike.
  double relay = 0, tunnel = 0;
  for (int i = 0; i < 4; ++i) {
    const bool through = i == 1 || i == 2;
    const double r = through ? through_tunnel(registry, i, data) : relay_alone(base, data);
    if (r <= 0) return 1;
    (through ? tunnel : relay) += r / 2;
  }
  std::printf("%zu MiB each way, twice each: console tunnel %.2f MB/s, the relay's own %.2f MB/s, ratio %.2f\n", mib,
              tunnel / 1e6, relay / 1e6, tunnel / relay);
  // The tunnels stay open with no connection: their pumps only wait.
  const double before = bench::process_cpu_ms();
  Sleep(static_cast<DWORD>(idle_seconds) * 1000);
  const double used = bench::process_cpu_ms() - before;
  std::printf("idle tunnels for %d s: %.0f ms processor (%.2f %% of one core)\n", idle_seconds, used,
              used / (10.0 * idle_seconds));
  return 0;
}
