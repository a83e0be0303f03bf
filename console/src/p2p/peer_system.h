#pragma once
// What the peer thread needs of the system: the clock and its waits, UDP
// sockets on the host addresses, the STUN server's address, transaction ids
// and the host addresses. The real one is Winsock, IP Helper and the system
// clock; tests put a simulated network and an injected clock in its place.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/channel.h"
#include "p2p/peer_handle.h"
#include "p2p/stun_binding.h"
#include "rtc/address.h"

namespace vv::p2p {

using Instant = std::chrono::steady_clock::time_point;

class UdpSocket {
 public:
  virtual ~UdpSocket() = default;
  // The socket's own address (getsockname); none when it cannot be read.
  virtual std::optional<rtc::SocketAddr> local_address() = 0;
  virtual bool send_to(const rtc::SocketAddr& to, std::string_view bytes) = 0;
  // One waiting datagram into buf: its sender and length; none when nothing
  // waits or the socket reports any other error.
  virtual std::optional<std::pair<rtc::SocketAddr, std::size_t>> receive(char* buf, std::size_t size) = 0;
};

class PeerSystem {
 public:
  virtual ~PeerSystem() = default;
  virtual Instant now() = 0;
  // Waits for a command until the deadline; none when it passed first.
  virtual std::optional<PeerCommand> wait_command(Channel<PeerCommand>& commands, Instant deadline) = 0;
  // Waits until a datagram may wait on one of the sockets bound here, the
  // waker was called, or the deadline passed. False only when the deadline
  // passed in a wait that nothing ended: no datagram came since the sockets
  // were last read empty.
  virtual bool wait_datagrams(Instant deadline) = 0;
  // Ends a wait_datagrams early; callable from any thread, also after the
  // system is gone.
  virtual std::function<void()> waker() = 0;
  // A non-blocking socket bound to the address with port 0, or none.
  virtual std::unique_ptr<UdpSocket> bind_udp(std::uint32_t ip) = 0;
  // The STUN server's first IPv4 address; none when it does not resolve.
  virtual std::optional<rtc::SocketAddr> resolve_stun() = 0;
  virtual StunTxid stun_transaction_id(std::size_t position) = 0;
  virtual std::vector<std::uint32_t> host_addresses() = 0;
  virtual void log(std::string_view line) = 0;
};

struct PeerSettings {
  bool no_p2p = false;         // KX_NO_P2P present, empty value included
  std::string stun_host;       // the STUN server's host name
  std::uint16_t stun_port = 19302;
};

// KX_NO_P2P and KX_TEST_STUN (a host name that replaces the built-in STUN server), read once.
PeerSettings read_peer_settings();

// Winsock, IP Helper, the steady clock and the console's log.
std::unique_ptr<PeerSystem> make_system_peer_env(const PeerSettings& settings);

}  // namespace vv::p2p
