#include "fwd/port_forward.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <mutex>

#include "base/worker.h"
#include "lan/tunnel_frame.h"

namespace vv::fwd {
namespace {

using TablePtr = std::shared_ptr<ForwardTable>;
using SinkPtr = std::shared_ptr<MessageSink>;

std::shared_ptr<Connection> find(ForwardTable& table, std::uint32_t id) {
  std::lock_guard lock(table.lock);
  const auto it = table.sockets.find(id);
  return it == table.sockets.end() ? nullptr : it->second;
}

// Removes the entry when it is still this connection; true when it was.
bool remove(ForwardTable& table, std::uint32_t id, const Connection* expected) {
  std::lock_guard lock(table.lock);
  const auto it = table.sockets.find(id);
  if (it == table.sockets.end() || (expected && it->second.get() != expected)) return false;
  net::shut_down_and_wake(it->second->socket.get());
  table.sockets.erase(it);
  return true;
}

void relay_thread(TablePtr table, std::shared_ptr<Connection> connection, SinkPtr sink, std::uint32_t id) {
  // One read takes what several frames carry: each socket call costs far
  // more than splitting the bytes (under Wine, a round trip to its server).
  std::string buffer(8 * lan::max_tunnel_payload, '\0');
  for (;;) {
    const int got = recv(connection->socket.get(), buffer.data(), static_cast<int>(buffer.size()), 0);
    if (got <= 0) break;
    for (std::string_view rest(buffer.data(), static_cast<std::size_t>(got)); !rest.empty();) {
      const std::size_t n = std::min(rest.size(), lan::max_tunnel_payload);
      sink->send(lan::encode_tunnel_data(id, rest.substr(0, n)));
      rest.remove_prefix(n);
      while (sink->congested() && find(*table, id)) Sleep(2);
      // Gone: the agent closed it, and hears nothing more of it.
      if (!find(*table, id)) return;
    }
  }
  if (remove(*table, id, connection.get())) sink->send(lan::encode_tunnel_close(id));
}

// The thread owns its listener and closes it itself once the session has
// ended: closing it from another thread could let a reused handle value reach
// this thread's next accept.
void accept_thread(TablePtr table, net::Socket listener, SinkPtr sink, std::string host, std::uint16_t remote_port) {
  for (;;) {
    WSAPOLLFD ready{listener.get(), POLLRDNORM, 0};
    const int polled = WSAPoll(&ready, 1, 200);
    {
      std::lock_guard lock(table->lock);
      if (table->closed) return;
    }
    if (polled <= 0) {
      if (polled < 0) Sleep(20);
      continue;
    }
    sockaddr_storage peer{};
    int peer_len = sizeof peer;
    net::Socket accepted(accept(listener.get(), reinterpret_cast<sockaddr*>(&peer), &peer_len));
    {
      std::lock_guard lock(table->lock);
      if (table->closed) return;
    }
    if (!accepted.valid()) {
      Sleep(20);  // a system out of sockets would otherwise spin here
      continue;
    }
    if (peer.ss_family != AF_INET && peer.ss_family != AF_INET6) continue;
    const BOOL no_delay = TRUE;
    setsockopt(accepted.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay), sizeof no_delay);
    const DWORD send_limit = local_send_timeout_ms;
    setsockopt(accepted.get(), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&send_limit), sizeof send_limit);
    const std::uint32_t id = table->next_connection.fetch_add(1) + 1;
    auto connection = std::make_shared<Connection>(Connection{std::move(accepted)});
    {
      // In the table before the open frame leaves, so the agent's first frames find it.
      std::lock_guard lock(table->lock);
      if (table->closed) return;
      table->sockets[id] = connection;
    }
    sink->send(lan::encode_tunnel_open(id, remote_port, host));
    const Status started = start_detached("", [table, connection, sink, id] { relay_thread(table, connection, sink, id); });
    if (!started && remove(*table, id, connection.get())) sink->send(lan::encode_tunnel_close(id));
  }
}

}  // namespace

Result<LocalAddress> start_port_forward(const std::shared_ptr<ForwardTable>& table,
                                        const std::shared_ptr<MessageSink>& sink, std::uint16_t local_port,
                                        std::string target_host, std::uint16_t remote_port) {
  if (auto st = net::ensure_winsock(); !st) return std::move(st).error();
  net::Socket listener(WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT));
  if (!listener.valid()) return net::wsa_error("socket", WSAGetLastError());
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(local_port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Another program must not take over a port we listen on.
  const BOOL exclusive = TRUE;
  setsockopt(listener.get(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  if (bind(listener.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == SOCKET_ERROR ||
      listen(listener.get(), 128) == SOCKET_ERROR)
    return net::wsa_error("bind 127.0.0.1:" + std::to_string(local_port), WSAGetLastError());
  sockaddr_in bound{};
  int bound_len = sizeof bound;
  if (getsockname(listener.get(), reinterpret_cast<sockaddr*>(&bound), &bound_len) == SOCKET_ERROR)
    return net::wsa_error("getsockname", WSAGetLastError());
  LocalAddress out;
  out.port = ntohs(bound.sin_port);
  out.text = "127.0.0.1:" + std::to_string(out.port);
  {
    std::lock_guard lock(table->lock);
    if (table->closed) return make_error("Seja je končana.");
  }
  const Status started =
      start_detached("", [table, listener = std::move(listener), sink, host = std::move(target_host), remote_port]() mutable {
        accept_thread(table, std::move(listener), sink, host, remote_port);
      });
  if (!started) return std::move(started).error();
  return out;
}

void apply_remote_data(ForwardTable& table, MessageSink& sink, std::uint32_t connection, std::string_view payload) {
  const std::shared_ptr<Connection> c = find(table, connection);
  if (!c) return;
  while (!payload.empty()) {
    const int sent = send(c->socket.get(), payload.data(), static_cast<int>(std::min<std::size_t>(payload.size(), 1 << 20)), 0);
    if (sent <= 0) {
      // Failed or timed out: the agent's side is still open, so it is told.
      if (remove(table, connection, c.get())) sink.send(lan::encode_tunnel_close(connection));
      return;
    }
    payload.remove_prefix(static_cast<std::size_t>(sent));
  }
}

void apply_remote_close(ForwardTable& table, std::uint32_t connection) { (void)remove(table, connection, nullptr); }

void close_all(ForwardTable& table) {
  std::lock_guard lock(table.lock);
  table.closed = true;
  for (auto& [id, c] : table.sockets) net::shut_down_and_wake(c->socket.get());
  table.sockets.clear();
}

}  // namespace vv::fwd
