#pragma once
// Name resolution of the console: the system resolver, the default server's
// extra LAN address, and a race of TCP connections whose winner is
// remembered per host-port text for 600 s.
#include <chrono>
#include <string>
#include <vector>

#include "base/channel.h"
#include "base/result.h"
#include "net/socket.h"

namespace vv::net {

Result<std::vector<SockAddr>> resolve_server_address(const std::string& host_port);
// The HTTP client's resolution hook; forwards to resolve_server_address.
Result<std::vector<SockAddr>> resolver_resolve(const std::string& host_port);

// How the order of a race was decided: a winner remembered from an earlier
// race, a probe that connected, every probe refused, or the 7 s wait over.
enum class RaceEnd { Remembered, Won, NoneConnected, TimedOut };
struct RaceOrder {
  std::vector<SockAddr> addresses;
  RaceEnd end = RaceEnd::NoneConnected;
};

// Steps 6 to 9 of the resolution for a list of two or more candidates: the
// cached winner first, or a fresh race. Exposed so the race can be tested
// against loopback listeners.
RaceOrder order_by_race(const std::string& host_port, const std::vector<SockAddr>& candidates);

// One probe: sends the address when it connects within 6 s, an empty value otherwise.
void probe_address_thread(SockAddr address, SharedChannel<std::optional<SockAddr>> sender);

}  // namespace vv::net
