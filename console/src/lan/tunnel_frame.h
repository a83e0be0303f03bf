#pragma once
// One piece of one forwarded TCP connection: the kind byte, the connection id
// (4 bytes little-endian) and the payload to the carrier's end. The carrier
// (a WebSocket message or a session message) delimits it. Pure.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vv::lan {

enum class TunnelFrameKind : std::uint8_t {
  Open = 0x8E,        // console to agent: port (2 bytes) and host text
  Data = 0x8F,        // console to agent: 1 to 32768 bytes
  Close = 0x90,       // console to agent: no payload
  RemoteData = 13,    // agent to console: bytes for the local connection
  RemoteClose = 14,   // agent to console: reason text
};

inline constexpr std::size_t tunnel_header_size = 5;
// One local read, one data frame.
inline constexpr std::size_t max_tunnel_payload = 32768;

std::string encode_tunnel_frame(std::uint8_t kind, std::uint32_t connection, std::string_view payload);
std::string encode_tunnel_open(std::uint32_t connection, std::uint16_t port, std::string_view host);
std::string encode_tunnel_data(std::uint32_t connection, std::string_view payload);
std::string encode_tunnel_close(std::uint32_t connection);

struct TunnelFrame {
  std::uint8_t kind = 0;
  std::uint32_t connection = 0;
  std::string_view payload;  // points into the decoded message
};
// None for a message shorter than the header.
std::optional<TunnelFrame> decode_tunnel_frame(std::string_view message);

struct TunnelOpen {
  std::uint16_t port = 0;
  std::string_view host;
};
// The open frame's payload; none when it is shorter than the port.
std::optional<TunnelOpen> decode_tunnel_open(std::string_view payload);

}  // namespace vv::lan
