#pragma once
// Port forwards of a session: a listener on 127.0.0.1 whose connections travel
// as tunnel frames in the session's own message stream. The agent makes the
// connection on the customer's side; its data and close frames come back
// through the session's message handler, which applies them here.
#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/srw_lock.h"
#include "net/socket.h"

namespace vv::fwd {

// The session's outgoing queue as the forwards see it; any thread may call it.
struct MessageSink {
  virtual ~MessageSink() = default;
  virtual void send(std::string message) = 0;
  // True while the queue holds more than it should take on: the relays wait,
  // so a fast local program cannot grow it without bound.
  virtual bool congested() const { return false; }
};

// A forwarded connection's socket, shared by its relay thread and the table;
// closed when the last of them lets go.
struct Connection {
  net::Socket socket;
};

// One per session, shared by its state, every accept thread and every relay.
struct ForwardTable {
  SrwLock lock;
  std::map<std::uint32_t, std::shared_ptr<Connection>> sockets;
  bool closed = false;  // the session has ended: listeners close, nothing new starts
  std::atomic<std::uint32_t> next_connection{0};
};

// A local write that takes longer than this closes the connection, so a local
// program that stops reading cannot hold up the session.
inline constexpr int local_send_timeout_ms = 2000;

struct LocalAddress {
  std::uint16_t port = 0;
  std::string text;  // "127.0.0.1:{port}"
};

// Binds 127.0.0.1 at the local port (0: any free one) and starts accepting;
// returns as soon as the listener is bound.
Result<LocalAddress> start_port_forward(const std::shared_ptr<ForwardTable>& table,
                                        const std::shared_ptr<MessageSink>& sink, std::uint16_t local_port,
                                        std::string target_host, std::uint16_t remote_port);

// The agent's data for a connection: written in full to the local socket. A
// failed or timed-out write closes the connection and tells the agent.
void apply_remote_data(ForwardTable& table, MessageSink& sink, std::uint32_t connection, std::string_view payload);
// The agent closed the connection: the local socket is shut down, nothing is sent back.
void apply_remote_close(ForwardTable& table, std::uint32_t connection);
// The session has ended: every connection is shut down at once and every
// listener closes within its accept thread's next poll (200 ms).
void close_all(ForwardTable& table);

}  // namespace vv::fwd
