#pragma once
// RFC 6455 framing in the client role: masked frames out, message assembly
// with limits and validation in. Pure logic, no system calls.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "net/http_message.h"

namespace vv::net {

enum class Opcode : std::uint8_t { Continuation = 0, Text = 1, Binary = 2, Close = 8, Ping = 9, Pong = 10 };

struct WsMessage {
  enum Kind { Text, Binary, Ping, Pong, Close, Frame } kind = Binary;
  std::string data;              // payload; for Close the reason
  std::uint16_t close_code = 0;  // 0 when the close frame carried none
};

constexpr std::size_t kMaxWsFrame = 16u << 20;
constexpr std::size_t kMaxWsMessage = 64u << 20;

// One frame with FIN set, masked with the key.
std::string encode_frame(Opcode op, std::string_view payload, std::array<std::uint8_t, 4> mask);

// Assembles messages from the bytes of a server. Errors are protocol
// violations; after one the connection must be given up.
class WsParser {
 public:
  void feed(std::string_view bytes) { buf_.append(bytes); }
  // The next complete message, none when more bytes are needed.
  Result<std::optional<WsMessage>> next();
  std::size_t buffered() const { return buf_.size() - pos_; }

 private:
  std::string buf_;
  std::size_t pos_ = 0;
  std::optional<Opcode> fragmented_;  // opcode of the message being assembled
  std::string assembling_;
};

std::string base64_encode(std::string_view bytes);
// 20-byte SHA-1 digest (only for the handshake's accept value).
std::string sha1(std::string_view bytes);
std::string websocket_accept(std::string_view key);

// The server's answer to the opening handshake sent with this key: 101 with
// the upgrade headers and the matching Sec-WebSocket-Accept, or the error.
Status check_upgrade_reply(const ResponseHead& head, std::string_view key);

}  // namespace vv::net
