// The peer thread's system: Winsock UDP sockets, the adapter walk of IP
// Helper, name resolution of the STUN server, random transaction ids, the
// steady clock and the log.
#include "p2p/peer_system.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

#include <algorithm>

#include "base/files.h"
#include "base/handle.h"
#include "base/utf.h"
#include "hooks/test_hooks.h"
#include "log/log.h"
#include "p2p/host_filter.h"
#include "product_config.h"
#include "rtc/crypto.h"

namespace vv::p2p {
namespace {

constexpr int socket_buffer = 4 * 1024 * 1024;  // a key frame arrives as one burst

sockaddr_in to_sockaddr(const rtc::SocketAddr& a) {
  sockaddr_in s{};
  s.sin_family = AF_INET;
  s.sin_addr.s_addr = htonl(a.ip);
  s.sin_port = htons(a.port);
  return s;
}

rtc::SocketAddr from_sockaddr(const sockaddr_in& s) { return rtc::SocketAddr{ntohl(s.sin_addr.s_addr), ntohs(s.sin_port)}; }

class WinsockUdp final : public UdpSocket {
 public:
  explicit WinsockUdp(SOCKET s) : s_(s) {}
  ~WinsockUdp() override { closesocket(s_); }
  WinsockUdp(const WinsockUdp&) = delete;
  WinsockUdp& operator=(const WinsockUdp&) = delete;

  std::optional<rtc::SocketAddr> local_address() override {
    // A bound socket keeps its address: read once, then remembered.
    if (own_) return own_;
    sockaddr_in a{};
    int len = sizeof a;
    if (getsockname(s_, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET) return std::nullopt;
    own_ = from_sockaddr(a);
    return own_;
  }
  bool send_to(const rtc::SocketAddr& to, std::string_view bytes) override {
    const sockaddr_in a = to_sockaddr(to);
    return sendto(s_, bytes.data(), static_cast<int>(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a) ==
           static_cast<int>(bytes.size());
  }
  std::optional<std::pair<rtc::SocketAddr, std::size_t>> receive(char* buf, std::size_t size) override {
    // No FIONREAD first: under Wine it costs a server round trip as the read
    // does, so asking before each read doubled the calls of a burst; the one
    // read that finds nothing ends it.
    sockaddr_in from{};
    int len = sizeof from;
    const int n = recvfrom(s_, buf, static_cast<int>(size), 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0 || from.sin_family != AF_INET) return std::nullopt;
    return std::make_pair(from_sockaddr(from), static_cast<std::size_t>(n));
  }

 private:
  SOCKET s_;
  std::optional<rtc::SocketAddr> own_;
};

std::vector<AdapterRecord> read_adapters() {
  const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  ULONG size = 16384;
  std::vector<unsigned char> buf(size, 0);
  ULONG r = GetAdaptersAddresses(AF_UNSPEC, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()), &size);
  if (r == ERROR_BUFFER_OVERFLOW) {
    buf.assign(size, 0);
    r = GetAdaptersAddresses(AF_UNSPEC, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()), &size);
  }
  std::vector<AdapterRecord> out;
  if (r != NO_ERROR) return out;
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()); a; a = a->Next) {
    AdapterRecord rec;
    rec.up = a->OperStatus == IfOperStatusUp;
    rec.if_type = a->IfType;
    rec.friendly_name = a->FriendlyName ? a->FriendlyName : L"";
    rec.description = a->Description ? a->Description : L"";
    for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
      const sockaddr* sa = u->Address.lpSockaddr;
      if (!sa || sa->sa_family != AF_INET) continue;
      rec.ipv4.push_back(ntohl(reinterpret_cast<const sockaddr_in*>(sa)->sin_addr.s_addr));
    }
    out.push_back(std::move(rec));
  }
  return out;
}

class SystemPeerEnv final : public PeerSystem {
 public:
  explicit SystemPeerEnv(PeerSettings settings) : settings_(std::move(settings)) {
    WSADATA wsa;
    started_ = WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
  }
  ~SystemPeerEnv() override {
    if (started_) WSACleanup();
  }
  SystemPeerEnv(const SystemPeerEnv&) = delete;
  SystemPeerEnv& operator=(const SystemPeerEnv&) = delete;

  Instant now() override { return std::chrono::steady_clock::now(); }
  std::optional<PeerCommand> wait_command(Channel<PeerCommand>& commands, Instant deadline) override {
    const auto left = deadline - now();
    if (left <= Instant::duration::zero()) return commands.try_recv();
    return commands.recv_for(left);
  }
  bool wait_datagrams(Instant deadline) override {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now()).count();
    if (left <= 0 || !ready_->valid()) return true;
    // Rounded up: a wait that ends just before the deadline only comes back for another.
    const auto ms = static_cast<DWORD>(std::min<long long>((left + 999) / 1000, 3600 * 1000));
    // Auto-reset, so taking it clears it before the sockets are read; a
    // datagram after the last read sets it again, so a wait that runs out
    // means none came.
    return WaitForSingleObject(ready_->get(), ms) != WAIT_TIMEOUT;
  }
  std::function<void()> waker() override {
    return [ready = ready_] {
      if (ready->valid()) (void)SetEvent(ready->get());
    };
  }
  std::unique_ptr<UdpSocket> bind_udp(std::uint32_t ip) override {
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) return nullptr;
    auto sock = std::make_unique<WinsockUdp>(s);
    const sockaddr_in a = to_sockaddr(rtc::SocketAddr{ip, 0});
    // The event select also makes the socket non-blocking.
    if (bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        WSAEventSelect(s, ready_->get(), FD_READ) != 0)
      return nullptr;
    (void)setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&socket_buffer), sizeof socket_buffer);
    return sock;
  }
  std::optional<rtc::SocketAddr> resolve_stun() override {
    if (settings_.stun_host.empty()) return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* res = nullptr;
    const std::string port = std::to_string(settings_.stun_port);
    if (getaddrinfo(settings_.stun_host.c_str(), port.c_str(), &hints, &res) != 0 || !res) return std::nullopt;
    std::optional<rtc::SocketAddr> out;
    for (addrinfo* r = res; r && !out; r = r->ai_next)
      if (r->ai_family == AF_INET) out = from_sockaddr(*reinterpret_cast<const sockaddr_in*>(r->ai_addr));
    freeaddrinfo(res);
    return out;
  }
  StunTxid stun_transaction_id(std::size_t) override {
    StunTxid id;
    rtc::random_bytes(id.data(), id.size());
    return id;
  }
  std::vector<std::uint32_t> host_addresses() override { return usable_host_addresses(read_adapters()); }
  void log(std::string_view line) override { log::event(line); }

 private:
  PeerSettings settings_;
  bool started_ = false;
  // Set by a datagram on any socket bound here and by the waker; shared with
  // the wakers, which may outlive the system.
  std::shared_ptr<OwnedHandle> ready_ = std::make_shared<OwnedHandle>(CreateEventW(nullptr, FALSE, FALSE, nullptr));
};

}  // namespace

PeerSettings read_peer_settings() {
  PeerSettings s;
  const auto test = hooks::test_hooks();
  s.no_p2p = test->no_p2p.has_value();
  s.stun_host = test->test_stun ? narrow(*test->test_stun) : std::string(VV_STUN_HOST);
  return s;
}

std::unique_ptr<PeerSystem> make_system_peer_env(const PeerSettings& settings) {
  return std::make_unique<SystemPeerEnv>(settings);
}

}  // namespace vv::p2p
