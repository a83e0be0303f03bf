#pragma once
// A simulated system for the peer thread: an injected clock that moves only
// when the thread waits, UDP sockets on a simulated network, a
// STUN server and the relay as recorded messages.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "p2p/peer_system.h"
#include "p2p/peer_thread.h"

namespace vv::p2p::testing_support {

struct Sent {
  Instant at;
  rtc::SocketAddr from, to;
  std::string bytes;
};

struct FakeNet {
  Instant now = std::chrono::steady_clock::now();
  const Instant start = now;
  std::map<rtc::SocketAddr, std::deque<std::pair<rtc::SocketAddr, std::string>>> inbound;
  std::vector<Sent> sent;
  std::uint64_t reads = 0, empty_reads = 0;  // the console's socket reads
  std::vector<std::pair<Instant, std::string>> log;
  std::function<void(const Sent&)> on_send;  // a peer on the network answers here

  double seconds(Instant t) const { return std::chrono::duration<double>(t - start).count(); }
  void deliver(const rtc::SocketAddr& from, const rtc::SocketAddr& to, std::string bytes) {
    inbound[to].emplace_back(from, std::move(bytes));
  }
  bool logged(const std::string& line) const {
    for (const auto& l : log)
      if (l.second == line) return true;
    return false;
  }
};

class FakeSocket final : public UdpSocket {
 public:
  FakeSocket(FakeNet& net, rtc::SocketAddr addr) : net_(net), addr_(addr) {}
  std::optional<rtc::SocketAddr> local_address() override { return addr_; }
  bool send_to(const rtc::SocketAddr& to, std::string_view bytes) override {
    Sent s{net_.now, addr_, to, std::string(bytes)};
    net_.sent.push_back(s);
    if (net_.on_send) net_.on_send(s);
    return true;
  }
  std::optional<std::pair<rtc::SocketAddr, std::size_t>> receive(char* buf, std::size_t size) override {
    auto& q = net_.inbound[addr_];
    net_.reads += 1;
    if (q.empty()) {
      net_.empty_reads += 1;
      return std::nullopt;
    }
    auto [from, bytes] = std::move(q.front());
    q.pop_front();
    const std::size_t n = std::min(size, bytes.size());
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), buf);
    return std::make_pair(from, n);
  }

 private:
  FakeNet& net_;
  rtc::SocketAddr addr_;
};

class FakeSystem final : public PeerSystem {
 public:
  explicit FakeSystem(FakeNet& net) : net_(net) {}
  std::vector<std::uint32_t> hosts = {0xC0000201};  // 192.0.2.1
  std::optional<rtc::SocketAddr> stun;
  std::uint16_t next_port = 40000;

  Instant limit = Instant::max();  // a wait never moves the clock past it
  std::vector<rtc::SocketAddr> bound;
  std::shared_ptr<bool> woken = std::make_shared<bool>(false);
  std::uint64_t waits = 0;

  Instant now() override { return net_.now; }
  std::optional<PeerCommand> wait_command(Channel<PeerCommand>& commands, Instant deadline) override {
    if (auto c = commands.try_recv()) return c;
    const Instant to = std::min(deadline, limit);
    if (to > net_.now) net_.now = to;
    return std::nullopt;
  }
  // Comes back at once for a datagram waiting on a bound socket or a wake, else moves the clock.
  // False when it ran to the deadline (or the limit) with nothing waiting.
  bool wait_datagrams(Instant deadline) override {
    waits += 1;
    if (*woken) {
      *woken = false;
      return true;
    }
    for (const auto& a : bound)
      if (!net_.inbound[a].empty()) return true;
    const Instant to = std::min(deadline, limit);
    if (to <= net_.now) return true;
    net_.now = to;
    return false;
  }
  std::function<void()> waker() override {
    return [w = woken] { *w = true; };
  }
  std::unique_ptr<UdpSocket> bind_udp(std::uint32_t ip) override {
    bound.push_back(rtc::SocketAddr{ip, next_port++});
    return std::make_unique<FakeSocket>(net_, bound.back());
  }
  std::optional<rtc::SocketAddr> resolve_stun() override { return stun; }
  StunTxid stun_transaction_id(std::size_t position) override {
    StunTxid t{};
    t.fill(static_cast<std::uint8_t>(0x40 + position));
    return t;
  }
  std::vector<std::uint32_t> host_addresses() override { return hosts; }
  void log(std::string_view line) override { net_.log.emplace_back(net_.now, std::string(line)); }

 private:
  FakeNet& net_;
};

}  // namespace vv::p2p::testing_support
