// The WebSocket connector and the open connection.
//  - addresses and the opening handshake (pure parts)
//  - connect_websocket: addresses, socket options, TLS, handshake
//  - WebSocket: reading, writing, ping answers, closing
#include "net/websocket.h"

#include <windows.h>

#include <atomic>

#include "base/try.h"
#include "net/http_message.h"
#include "net/resolver.h"
#include "net/url.h"
#include "base/random.h"
#include "base/utf.h"

namespace vv::net {

namespace {

// Bounds one connect, one receive or one send at a time, not their sum, so a server that answers
// in small pieces can stretch the whole opening well past it.
constexpr int kSocketTimeoutMs = 6000;
constexpr std::size_t kFlushAbove = 64 * 1024;

// Set once a connection got through only on the alternative base; from then
// on for the whole process every connection tries the alternative first.
std::atomic<bool> g_alternative_first{false};

// On Windows the send and receive time-outs are a DWORD of milliseconds, not a timeval, so one
// DWORD parameter serves each option set here.
Status set_option(SOCKET s, int level, int name, DWORD value, const char* what) {
  if (setsockopt(s, level, name, reinterpret_cast<const char*>(&value), sizeof value) == SOCKET_ERROR)
    return wsa_error(what, WSAGetLastError());
  return {};
}

// Both handles name the same underlying socket, so non-blocking mode set through the duplicate
// also governs the reads and writes that Conn makes. Each handle has to be closed on its own.
Result<Socket> duplicate_for_polling(SOCKET s) {
  WSAPROTOCOL_INFOW info{};
  if (WSADuplicateSocketW(s, GetCurrentProcessId(), &info) == SOCKET_ERROR)
    return wsa_error("WSADuplicateSocket", WSAGetLastError());
  // Address family, type and protocol come from info; only the flags are given anew.
  Socket dup(WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0,
                        WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
  if (!dup.valid()) return wsa_error("WSASocket", WSAGetLastError());
  return dup;
}

Error handshake_error(std::string what) { return make_error("WebSocket handshake failed: " + what); }

// One address: TCP, options, poll handle, TLS, handshake.
Result<WebSocket> open_at(const SockAddr& addr, const WsTarget& target, const std::optional<std::string>& bearer,
                          bool* reached) {
  VV_TRY_LET(sock, connect_tcp(addr, std::chrono::milliseconds(kSocketTimeoutMs)));
  SOCKET s = sock->get();
  // Without this, small frames could wait in the Nagle algorithm for the acknowledgement of
  // earlier ones.
  VV_TRY(set_option(s, IPPROTO_TCP, TCP_NODELAY, 1, "TCP_NODELAY"));
  VV_TRY(set_option(s, SOL_SOCKET, SO_RCVTIMEO, kSocketTimeoutMs, "SO_RCVTIMEO"));
  VV_TRY(set_option(s, SOL_SOCKET, SO_SNDTIMEO, kSocketTimeoutMs, "SO_SNDTIMEO"));
  VV_TRY_LET(poll, duplicate_for_polling(s));
  auto conn = std::make_unique<Conn>(std::move(sock.value()));
  if (target.tls) {
    // Each send and receive of the handshake is bounded by the socket's 6 s time-outs.
    VV_TRY(conn->start_tls(target.host, std::nullopt));
  }
  // Set before the upgrade request, so a failure from here on still tells the caller that the
  // server itself was reached.
  if (reached) *reached = true;
  // The token goes unchanged into a header line, where a line break would begin another header, so
  // it is checked before the request is written.
  if (bearer && !valid_header_value("Bearer " + *bearer)) return make_error("Neveljavna prijava za dogodke.");
  // Sixteen random bytes give 24 base64 characters. The key is new for each attempt, which ties
  // the accept value in the reply to this request.
  const std::string key = base64_encode(random_bytes(16));
  if (auto st = conn->write_all(websocket_handshake_request(target, key, bearer), std::nullopt); !st)
    return handshake_error(st.error().message);
  std::string buf;
  std::optional<ResponseHead> head;
  for (;;) {
    auto taken = take_reply_head(buf);
    if (!taken) return handshake_error(taken.error().message);
    if ((head = std::move(taken).value())) break;
    char tmp[4096];
    auto got = conn->read_some(tmp, sizeof tmp, std::nullopt);
    if (!got) return handshake_error(got.error().message);
    if (got.value() == 0) return handshake_error("the server closed the connection");
    buf.append(tmp, got.value());
  }
  VV_TRY(check_upgrade_reply(*head, key));
  // The server may send its first frames right behind the 101 reply. Those bytes are still in buf
  // and must go along, or the parser would start in the middle of the stream. The port sits at the
  // same offset in sockaddr_in and sockaddr_in6, so the cast serves IPv6 too.
  return WebSocket(std::move(conn), std::move(poll.value()), std::move(buf),
                   ntohs(reinterpret_cast<const sockaddr_in*>(&addr.storage)->sin_port));
}

}  // namespace

Result<WsTarget> websocket_target(const std::string& base, const std::string& path) {
  if (!is_request_path(path)) return make_error("Pot povezave strežnika ni veljavna.");
  VV_TRY_LET(url, parse_url(base));
  if (url->host.empty()) return make_error("manjka naslov strežnika");
  WsTarget t;
  t.tls = url->scheme == "https";
  // parse_url leaves the port empty when it is the scheme's default, so it is filled in here and
  // host_port carries a number in either case.
  const auto port = url->port ? url->port : default_port(url->scheme);
  if (!port) return make_error("manjkajo vrata strežnika");
  t.host = url->host;
  t.host_port = url->host_text() + ":" + std::to_string(*port);
  // The path brings its own leading slash, so trailing ones are dropped here; a bare "/" becomes
  // empty.
  std::string base_path = url->path;
  while (!base_path.empty() && base_path.back() == '/') base_path.pop_back();
  t.request_target = base_path + path;
  t.address = (t.tls ? "wss://" : "ws://") + t.host_port + t.request_target;
  return t;
}

// Joins its arguments unchecked. The path has been tested in websocket_target and the token in
// open_at, and a new caller has to do the same.
std::string websocket_handshake_request(const WsTarget& target, const std::string& key,
                                        const std::optional<std::string>& bearer) {
  std::string r = "GET " + target.request_target + " HTTP/1.1\r\n";
  r += "Host: " + target.host_port + "\r\n";
  r += "Connection: Upgrade\r\n";
  r += "Upgrade: websocket\r\n";
  r += "Sec-WebSocket-Version: 13\r\n";
  r += "Sec-WebSocket-Key: " + key + "\r\n";
  if (bearer) r += "Authorization: Bearer " + *bearer + "\r\n";
  r += "\r\n";
  return r;
}

std::vector<std::string> websocket_candidates(const std::string& base, bool alternative_first) {
  auto alternative = alternative_base_url(base);
  if (!alternative) return {base};
  if (alternative_first) return {*alternative, base};
  return {base, *alternative};
}

// True only when candidate ends in ":443" and base does not, so the two must differ: a connection
// through the base itself never turns the order round.
bool puts_alternative_first(std::string_view base, std::string_view candidate) {
  return candidate.ends_with(":443") && base.find(':') != std::string_view::npos && !base.ends_with(":443");
}

Result<WebSocket> connect_websocket(const std::string& base, const std::string& path,
                                    const std::optional<std::string>& bearer, bool* reached) {
  // Cleared first, so that a failure before any connection reports false.
  if (reached) *reached = false;
  VV_TRY(ensure_winsock());
  // The last failure wins: a later address or candidate overwrites an earlier one.
  Error last = make_error("Strežnik za sejo ni dosegljiv.");
  for (const std::string& candidate : websocket_candidates(base, g_alternative_first.load(std::memory_order_relaxed))) {
    auto target = websocket_target(candidate, path);
    if (!target) {
      last = std::move(target).error();
      continue;
    }
    auto addrs = resolve_server_address(target->host_port);
    if (!addrs) {
      last = std::move(addrs).error();
      continue;
    }
    // Drops the error of an earlier candidate, which would otherwise be reported if this one
    // resolves to no address.
    last = make_error("Strežnik za sejo ni dosegljiv.");
    for (const auto& addr : addrs.value()) {
      // Kept per attempt: once one server was reached, a later address that fails cannot turn
      // reached back to false.
      bool here = false;
      auto ws = open_at(addr, *target, bearer, &here);
      if (reached && here) *reached = true;
      if (ws) {
        // Relaxed order is enough because the flag stands alone and publishes no other data.
        if (puts_alternative_first(base, candidate)) g_alternative_first.store(true, std::memory_order_relaxed);
        return ws;
      }
      last = std::move(ws).error();
    }
  }
  return last;
}

// ---- WebSocket --------------------------------------------------------------

WebSocket::WebSocket(std::unique_ptr<Conn> conn, Socket poll_handle, std::string leftover, std::uint16_t port)
    : conn_(std::move(conn)), poll_(std::move(poll_handle)), port_(port) {
  // Fed before the first read(), which parses before it receives, so messages that came with the
  // handshake are returned without waiting on the socket.
  parser_.feed(leftover);
}
WebSocket::WebSocket(WebSocket&&) noexcept = default;
WebSocket& WebSocket::operator=(WebSocket&&) noexcept = default;
WebSocket::~WebSocket() = default;

// Only queues the frame; the callers decide when to flush. RFC 6455 wants an unpredictable mask,
// new for each frame from a client.
Status WebSocket::send_frame(Opcode op, std::string_view payload) {
  if (failed_) return make_error("WebSocket connection failed");
  const std::string mask = random_bytes(4);
  conn_->queue(encode_frame(op, payload, {static_cast<std::uint8_t>(mask[0]), static_cast<std::uint8_t>(mask[1]),
                                          static_cast<std::uint8_t>(mask[2]), static_cast<std::uint8_t>(mask[3])}));
  return {};
}

// Parses what is buffered, then pushes out unsent bytes, and only then receives. Pings and Close
// frames are returned to the caller as well, after their answer is queued.
Result<WsMessage> WebSocket::read() {
  if (failed_) return make_error("WebSocket connection failed");
  for (;;) {
    auto next = parser_.next();
    if (!next) {
      failed_ = true;
      return std::move(next).error();
    }
    if (next.value()) {
      WsMessage msg = std::move(*next.value());
      if (msg.kind == WsMessage::Ping && !close_sent_) {
        // If sent_total() is 1000 and unsent_size() is 11 after queuing a pong, pong_end_ becomes
        // 1011, and further pings go unanswered until 1011 bytes have gone out.
        if (conn_->sent_total() >= pong_end_) {
          (void)send_frame(Opcode::Pong, msg.data);
          pong_end_ = conn_->sent_total() + conn_->unsent_size();
        }
        (void)conn_->flush(std::nullopt);  // what the socket does not take goes later
      } else if (msg.kind == WsMessage::Close && !close_sent_) {
        std::string payload;
        // Echoes the peer's code with the high byte first: 1000 is 0x03E8, sent as 03 E8.
        if (msg.close_code) payload = {static_cast<char>(msg.close_code >> 8), static_cast<char>(msg.close_code & 0xFF)};
        (void)send_frame(Opcode::Close, payload);
        // From here write() refuses, close() does nothing and pings get no pong, so no frame
        // follows our Close.
        close_sent_ = true;
        (void)conn_->flush(std::nullopt);
      }
      return msg;
    }
    if (conn_->has_unsent()) {
      auto st = conn_->flush(std::nullopt);
      if (!st && !is_would_block(st.error())) {
        failed_ = true;
        return std::move(st).error();
      }
    }
    // Room for a whole large message: under Wine every receive is a round trip.
    char buf[65536];
    auto got = conn_->read_some(buf, sizeof buf, std::nullopt);
    if (!got) {
      // Would-block and a receive time-out leave the connection usable, as a partial frame stays
      // in the parser for the next call. Other errors are final.
      if (!is_would_block(got.error()) && got.error().sys_code != WSAETIMEDOUT) failed_ = true;
      return std::move(got).error();
    }
    if (got.value() == 0) {
      failed_ = true;
      return make_error("WebSocket connection closed");
    }
    parser_.feed(std::string_view(buf, got.value()));
  }
}

Status WebSocket::write(const WsMessage& message) {
  if (close_sent_) return make_error("WebSocket connection is closing");
  Opcode op = Opcode::Binary;
  const std::string_view payload = message.data;
  switch (message.kind) {
    case WsMessage::Text: op = Opcode::Text; break;
    case WsMessage::Binary:
    case WsMessage::Frame: op = Opcode::Binary; break;
    case WsMessage::Ping: op = Opcode::Ping; break;
    case WsMessage::Pong: op = Opcode::Pong; break;
    case WsMessage::Close:
      // Code 0 stands for none and becomes 1000, because close() sends a reason only together with
      // a code.
      return close(message.close_code ? message.close_code : 1000, message.data);
  }
  if ((op == Opcode::Ping || op == Opcode::Pong) && payload.size() > 125) return make_error("WebSocket control frame too long");
  if (payload.size() > kMaxWsMessage) return make_error("WebSocket message larger than 64 MiB");
  if (auto st = send_frame(op, payload); !st) return st;
  // Looks at the size of this message, not at the total queued. Smaller ones wait for flush(),
  // read() or a large write.
  if (conn_->has_unsent() && message.data.size() >= kFlushAbove) {
    auto st = conn_->flush(std::nullopt);
    if (!st && !is_would_block(st.error())) return st;
  }
  return {};
}

Status WebSocket::flush() { return conn_->flush(std::nullopt); }

Status WebSocket::close(std::optional<std::uint16_t> code, std::string_view reason) {
  if (close_sent_) return {};
  std::string payload;
  if (code) {
    payload = {static_cast<char>(*code >> 8), static_cast<char>(*code & 0xFF)};
    // A control frame holds at most 125 bytes, and the code takes two of them.
    payload.append(reason.substr(0, 123));
  }
  if (auto st = send_frame(Opcode::Close, payload); !st) return st;
  // Set before the flush, so a flush that fails or would block cannot lead to a second Close
  // frame.
  close_sent_ = true;
  return conn_->flush(std::nullopt);
}

}  // namespace vv::net
