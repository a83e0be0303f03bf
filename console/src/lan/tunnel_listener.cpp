// The loopback side of LAN tunnels: the registry of listeners, binding in a
// fixed order, the accept loop and one pump per local connection.
#include <ws2tcpip.h>

#include "base/worker.h"
#include "lan/tunnel.h"
#include "lan/tunnel_frame.h"
#include "lan/tunnel_place.h"
#include "log/log.h"

namespace vv::lan {
namespace {

constexpr int accept_poll_ms = 20;
constexpr std::size_t local_read_bytes = 8 * max_tunnel_payload;

// Takes address and port in host byte order; port 0 lets the system choose. A failure gives an
// invalid socket, so the caller can try its next place.
net::Socket bind_listener(std::uint32_t address, std::uint16_t port) {
  net::Socket s(WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT));
  if (!s.valid()) return s;
  // Another program must not take over an address we listen on.
  const BOOL exclusive = TRUE;
  setsockopt(s.get(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(address);
  if (bind(s.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) == SOCKET_ERROR ||
      listen(s.get(), 128) == SOCKET_ERROR)
    return net::Socket();
  return s;
}

// Carries one local connection from the agent's confirmation to its end. This thread only reads
// the local socket; the answers are written to it by the relay side, which finds it in the
// tunnel's table.
void connection_pump_thread(std::shared_ptr<TunnelRegistry> registry, std::shared_ptr<TunnelListener> listener,
                            SharedSocket socket) {
  // An accepted socket inherits the listener's event selection, which would
  // keep it non-blocking.
  (void)WSAEventSelect(socket->get(), nullptr, 0);
  // Only after the event selection is cancelled: Winsock refuses to make a socket blocking while
  // one is active.
  u_long blocking = 0;
  (void)ioctlsocket(socket->get(), FIONBIO, &blocking);
  const BOOL no_delay = TRUE;
  (void)setsockopt(socket->get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay), sizeof no_delay);
  // In milliseconds. It bounds the relay side's sends to this socket, not the receives below.
  const DWORD send_limit = 2000;
  (void)setsockopt(socket->get(), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&send_limit), sizeof send_limit);
  // Nothing is read from the program until the agent confirms; what it sends early waits in the
  // socket's buffer.
  auto connected = connect_tunnel(registry->client, listener, socket);
  if (!connected) {
    log::event("lan local connection: " + connected.error().message);
    return;  // the socket closes with its last reference
  }
  // A long connection must not keep the registry alive, or its destructor could not wake the
  // listener threads.
  registry.reset();
  Tunnel& tunnel = *connected->tunnel;
  // One receive takes what a fast program has written, up to eight frames:
  // under Wine a receive on an accepted socket costs three wineserver round
  // trips. The frames stay at most 32 KiB each and keep their order.
  std::string buffer(local_read_bytes, '\0');
  bool queued = true;
  // Ends when the tunnel dies or push finds the queue closed.
  while (queued && tunnel.live.load()) {
    const int got = recv(socket->get(), buffer.data(), static_cast<int>(buffer.size()), 0);
    // Zero is the program's orderly end; close_connection also ends a blocked receive by shutting
    // the socket down.
    if (got <= 0) break;
    const std::string_view read(buffer.data(), static_cast<std::size_t>(got));
    // 70000 bytes leave as frames of 32768, 32768 and 4464. A full queue blocks push, which in
    // turn stops the reading.
    for (std::size_t at = 0; queued && at < read.size(); at += max_tunnel_payload)
      queued = tunnel.outgoing->push(encode_tunnel_data(connected->id, read.substr(at, max_tunnel_payload)));
  }
  close_tunnel_connection(tunnel, connected->id);
}

// Sleeps until a connection waits or the registry goes: an idle listener
// costs nothing. Without its events it polls instead.
void listener_thread(std::weak_ptr<TunnelRegistry> weak, std::shared_ptr<OwnedHandle> gone, net::Socket listening,
                     std::shared_ptr<TunnelListener> listener) {
  OwnedHandle waiting(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  const bool events = waiting.valid() && gone->valid() &&
                      WSAEventSelect(listening.get(), waiting.get(), FD_ACCEPT) == 0;
  for (;;) {
    // A strong reference for one pass only; once the registry is destroyed, lock gives null and
    // the thread ends.
    std::shared_ptr<TunnelRegistry> registry = weak.lock();
    if (!registry) break;
    net::Socket accepted(accept(listening.get(), nullptr, nullptr));
    if (!accepted.valid()) {
      const int code = WSAGetLastError();
      if (code != WSAEWOULDBLOCK) break;
      // Released before sleeping: held here, it would keep the registry alive and `gone` would
      // never be set.
      registry.reset();
      if (events) {
        const HANDLE both[2] = {waiting.get(), gone->get()};
        (void)WaitForMultipleObjects(2, both, FALSE, INFINITE);
      } else {
        Sleep(accept_poll_ms);
      }
      continue;
    }
    auto socket = std::make_shared<net::Socket>(std::move(accepted));
    (void)start_detached("lan-pump", [registry, listener, socket] { connection_pump_thread(registry, listener, socket); });
  }
}

}  // namespace

Result<TunnelInfo> open_tunnel_listener(const std::shared_ptr<TunnelRegistry>& registry, const std::string& site_id,
                                        const std::string& device_id, std::int64_t port, bool https) {
  if (port < 0 || port > 65535) return make_error("Vrata morajo biti število med 0 in 65535.");
  if (auto st = net::ensure_winsock(); !st) return std::move(st).error();
  const std::string key = tunnel_key(site_id, device_id, port);
  std::shared_ptr<TunnelListener> listener;
  {
    // Held from lookup to insertion, so two calls for the same key cannot bind two listeners.
    std::lock_guard lock(registry->lock);
    if (const auto it = registry->listeners.find(key); it != registry->listeners.end()) {
      listener = it->second;
    } else {
      const TunnelPlace place = tunnel_place(key);
      // Octets 84, 8 and 38 give 0x7F540826, which is 127.84.8.38.
      const std::uint32_t own = (127u << 24) | (std::uint32_t(place.a) << 16) | (std::uint32_t(place.b) << 8) | place.c;
      // From the most to the least recognisable place: the device's own port, the derived fallback
      // port, any port on the same address, and last any port on 127.0.0.1.
      net::Socket listening = bind_listener(own, static_cast<std::uint16_t>(port & 0xFFFF));
      if (!listening.valid()) listening = bind_listener(own, place.fallback_port);
      if (!listening.valid()) listening = bind_listener(own, 0);
      if (!listening.valid()) listening = bind_listener(INADDR_LOOPBACK, 0);
      if (!listening.valid()) return make_error(no_local_address_text);
      // The accept loop relies on WSAEWOULDBLOCK to let go of the registry and wait, also when it
      // polls without events.
      u_long nonblocking = 1;
      if (ioctlsocket(listening.get(), FIONBIO, &nonblocking) != 0)
        return net::wsa_error("non-blocking mode", WSAGetLastError());
      listener = std::make_shared<TunnelListener>();
      listener->site_id = site_id;
      listener->device_id = device_id;
      listener->port = port;
      listener->https = https;
      listener->local_address.len = sizeof(sockaddr_storage);
      // Asks the socket for its address, since the bind that succeeded may have left the port to
      // the system.
      if (getsockname(listening.get(), reinterpret_cast<sockaddr*>(&listener->local_address.storage),
                      &listener->local_address.len) == SOCKET_ERROR)
        return net::wsa_error("getsockname", WSAGetLastError());
      // The thread gets the registry weakly but shares `gone`, so the event handle outlives the
      // registry while the thread waits on it.
      Status started = start_detached("lan-listen", [weak = std::weak_ptr<TunnelRegistry>(registry),
                                                      gone = registry->gone,
                                                      listening = std::make_shared<net::Socket>(std::move(listening)),
                                                      listener]() mutable {
        listener_thread(weak, gone, std::move(*listening), listener);
      });
      if (!started) return std::move(started).error();
      // Entered only once its thread runs, so a failed start leaves no dead entry and a later call
      // binds anew.
      registry->listeners[key] = listener;
    }
  }
  TunnelInfo info;
  info.address = listener->local_address.text();
  // Outside the registry's lock, as the probe may wait many seconds. It has no local socket: the
  // agent's confirmation is all it wants.
  auto probe = connect_tunnel(registry->client, listener, nullptr);
  if (probe) {
    // Only the probe's connection ends; the tunnel stays up for the first real one until its idle
    // limit.
    close_tunnel_connection(*probe->tunnel, probe->id);
    info.reachable = true;
  } else {
    // An unreachable device is not a failed call: the listener stays bound and the address is
    // still returned.
    info.probe_error = probe.error().message;
  }
  return info;
}

}  // namespace vv::lan
