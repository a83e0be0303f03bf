/*
 * Turns a host-port text into addresses ordered for connecting. resolve_server_address collects
 * candidates from the system resolver, adds a LAN address for the default host, and hands two or
 * more to order_by_race. That starts one detached thread per candidate, takes answers from a
 * shared channel and puts the first address that connected in front. The winner goes into a map
 * that concurrent callers share under g_cache_lock, and the lock is not held while a race runs.
 */
#include "net/resolver.h"

#include <map>
#include <mutex>

#include "base/utf.h"
#include "base/worker.h"
#include "product_config.h"

namespace vv::net {
namespace {

constexpr auto kProbeTimeout = std::chrono::seconds(6);
// One second longer than a probe, so that normally every probe has answered before the race gives
// up.
constexpr auto kRaceWait = std::chrono::seconds(7);
constexpr auto kWinnerLifetime = std::chrono::seconds(600);

struct CacheEntry {
  SockAddr winner;
  Clock::time_point at;
};

std::mutex g_cache_lock;
// Callers must hold g_cache_lock for as long as they use the reference or an iterator from it.
std::map<std::string, CacheEntry>& address_cache() {
  static auto* cache = new std::map<std::string, CacheEntry>();  // lives for the process
  return *cache;
}

// Gives an empty list on any failure. "host:8443" splits at the last colon, "[::1]:8443" after the
// bracket, and a missing port becomes 443.
std::vector<SockAddr> system_resolve(const std::string& host_port) {
  std::string host, port;
  if (!host_port.empty() && host_port[0] == '[') {
    const auto close = host_port.find(']');
    if (close == std::string::npos) return {};
    host = host_port.substr(1, close - 1);
    if (close + 1 < host_port.size() && host_port[close + 1] == ':') port = host_port.substr(close + 2);
  } else {
    const auto colon = host_port.rfind(':');
    host = host_port.substr(0, colon);
    if (colon != std::string::npos) port = host_port.substr(colon + 1);
  }
  if (port.empty()) port = "443";
  if (!ensure_winsock()) return {};
  addrinfoW hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfoW* res = nullptr;
  if (GetAddrInfoW(widen(host).c_str(), widen(port).c_str(), &hints, &res) != 0 || !res) return {};
  std::vector<SockAddr> out;
  for (auto* p = res; p; p = p->ai_next) {
    if (p->ai_addrlen > sizeof(sockaddr_storage)) continue;
    SockAddr a;
    memcpy(&a.storage, p->ai_addr, p->ai_addrlen);
    a.len = static_cast<int>(p->ai_addrlen);
    out.push_back(a);
  }
  FreeAddrInfoW(res);
  return out;
}

std::vector<SockAddr> with_first(const SockAddr& first, const std::vector<SockAddr>& all) {
  std::vector<SockAddr> out{first};
  for (const auto& a : all)
    if (!(a == first)) out.push_back(a);
  return out;
}

}  // namespace

void probe_address_thread(SockAddr address, SharedChannel<std::optional<SockAddr>> sender) {
  auto sock = connect_tcp(address, kProbeTimeout);
  sender->send(sock ? std::optional<SockAddr>(address) : std::nullopt);
}

RaceOrder order_by_race(const std::string& host_port, const std::vector<SockAddr>& candidates) {
  {
    std::lock_guard<std::mutex> lock(g_cache_lock);
    auto it = address_cache().find(host_port);
    // A remembered winner counts only if it is still among the candidates; otherwise a new race
    // runs, and its winner replaces the entry.
    if (it != address_cache().end() && Clock::now() - it->second.at < kWinnerLifetime) {
      for (const auto& c : candidates)
        if (c == it->second.winner) return {with_first(c, candidates), RaceEnd::Remembered};
    }
  }
  auto channel = make_channel<std::optional<SockAddr>>();
  std::size_t started = 0;
  for (const auto& c : candidates)
    if (start_detached("", [c, channel] { probe_address_thread(c, channel); })) ++started;
  // Every probe answers (an address or nothing), so the wait ends early when all failed.
  const auto deadline = Clock::now() + kRaceWait;
  for (std::size_t answered = 0; answered < started;) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return {candidates, RaceEnd::TimedOut};
    auto got = channel->recv_for(left);
    if (!got) return {candidates, RaceEnd::TimedOut};
    ++answered;
    if (*got) {
      std::lock_guard<std::mutex> lock(g_cache_lock);
      address_cache()[host_port] = CacheEntry{**got, Clock::now()};
      return {with_first(**got, candidates), RaceEnd::Won};
    }
  }
  return {candidates, RaceEnd::NoneConnected};
}

Result<std::vector<SockAddr>> resolve_server_address(const std::string& host_port) {
  std::vector<SockAddr> addrs = system_resolve(host_port);
  const auto colon = host_port.find(':');
  const std::string host = host_port.substr(0, colon);
  const std::string port = colon == std::string::npos ? "443" : host_port.substr(colon + 1);
  if (ascii_lower(host) == ascii_lower(VV_DEFAULT_SERVER_HOST)) {
    if (auto lan = parse_sockaddr(std::string(VV_LAN_ADDRESS) + ":" + port)) addrs.push_back(*lan);
  }
  if (addrs.empty()) return make_error("no address");
  if (addrs.size() == 1) return addrs;
  // After a failed or timed-out race all candidates still come back, in their original order; the
  // reason for the order is dropped here.
  return order_by_race(host_port, addrs).addresses;
}

Result<std::vector<SockAddr>> resolver_resolve(const std::string& host_port) {
  return resolve_server_address(host_port);
}

}  // namespace vv::net
