#pragma once
// The one WebSocket connector of the console and the open connection it gives:
// RFC 6455 client over TCP or TLS, with a second handle of the socket for
// non-blocking use and WSAPoll.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/conn.h"
#include "net/ws_frames.h"

namespace vv::net {

class WebSocket {
 public:
  WebSocket(std::unique_ptr<Conn> conn, Socket poll_handle, std::string leftover, std::uint16_t port = 0);
  WebSocket(WebSocket&&) noexcept;
  WebSocket& operator=(WebSocket&&) noexcept;
  ~WebSocket();

  // The next message; a ping is answered by itself. On a non-blocking socket
  // with nothing complete: an error for which is_would_block() is true.
  Result<WsMessage> read();
  // Adds a message to the outgoing buffer (sent now when it has grown large).
  Status write(const WsMessage& message);
  Status flush();
  // Without a code the Close frame is empty (a reason needs a code).
  Status close(std::optional<std::uint16_t> code = std::nullopt, std::string_view reason = {});

  // The duplicated handle: set it non-blocking with ioctlsocket(FIONBIO) and
  // wait on it with WSAPoll. Closed with the connection.
  SOCKET poll_handle() const { return poll_.get(); }
  // The server port the connection went to.
  std::uint16_t port() const { return port_; }

 private:
  Status send_frame(Opcode op, std::string_view payload);

  std::unique_ptr<Conn> conn_;
  Socket poll_;
  WsParser parser_;
  bool close_sent_ = false;
  bool failed_ = false;
  std::uint16_t port_ = 0;
  // Where our last pong ends in the outgoing bytes: a peer that pings without
  // reading gets no new pong until that one has gone, so its pings cannot
  // pile up pongs in memory.
  std::uint64_t pong_end_ = 0;
};

// Opens a WebSocket to base + path: the base and, for the default server off
// port 443, its alternative on 443 (first once it has been the one that
// answered), each address of each in turn; the error message is the failure
// text of the last one tried. reached, when given, tells whether a server
// took the connection (TCP and TLS) before the failure.
Result<WebSocket> connect_websocket(const std::string& base, const std::string& path,
                                    const std::optional<std::string>& bearer, bool* reached = nullptr);
// The bases the connector tries, in order (pure, for tests).
std::vector<std::string> websocket_candidates(const std::string& base, bool alternative_first);
// Whether a connection through this candidate puts the alternative first for good.
bool puts_alternative_first(std::string_view base, std::string_view candidate);

// The address the connector would use for one candidate base (pure, for tests):
// {"wss://host:port/base-path/path", "host:port"}.
struct WsTarget {
  bool tls = false;
  std::string host;       // for TLS: server name
  std::string host_port;  // "host:port", IPv6 in brackets
  std::string address;    // ws:// or wss:// address
  std::string request_target;  // path and query for the GET line
};
Result<WsTarget> websocket_target(const std::string& base, const std::string& path);
// The opening handshake request (pure, for tests).
std::string websocket_handshake_request(const WsTarget& target, const std::string& key,
                                        const std::optional<std::string>& bearer);

}  // namespace vv::net
