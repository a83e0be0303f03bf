/*
 * Turns tunnel frames into bytes and back. The open, data and close encoders all pass through
 * encode_tunnel_frame, which alone writes the header, and the decoders mirror that layout. Decoded
 * payloads and hosts are views, so the message must outlive them.
 */
#include "lan/tunnel_frame.h"

namespace vv::lan {

std::string encode_tunnel_frame(std::uint8_t kind, std::uint32_t connection, std::string_view payload) {
  std::string out;
  out.reserve(tunnel_header_size + payload.size());
  out.push_back(static_cast<char>(kind));
  // Low byte first on any host: connection 258 leaves as 02 01 00 00.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((connection >> shift) & 0xFF));
  out.append(payload);
  return out;
}

std::string encode_tunnel_open(std::uint32_t connection, std::uint16_t port, std::string_view host) {
  std::string payload;
  payload.reserve(2 + host.size());
  payload.push_back(static_cast<char>(port & 0xFF));
  payload.push_back(static_cast<char>(port >> 8));
  payload.append(host);
  return encode_tunnel_frame(static_cast<std::uint8_t>(TunnelFrameKind::Open), connection, payload);
}

std::string encode_tunnel_data(std::uint32_t connection, std::string_view payload) {
  return encode_tunnel_frame(static_cast<std::uint8_t>(TunnelFrameKind::Data), connection, payload);
}

std::string encode_tunnel_close(std::uint32_t connection) {
  return encode_tunnel_frame(static_cast<std::uint8_t>(TunnelFrameKind::Close), connection, {});
}

std::optional<TunnelFrame> decode_tunnel_frame(std::string_view message) {
  // Exactly five bytes is valid and gives an empty payload, as in a close frame.
  if (message.size() < tunnel_header_size) return std::nullopt;
  TunnelFrame f;
  f.kind = static_cast<std::uint8_t>(message[0]);
  // The inner cast keeps a byte from 0x80 up from being sign-extended over the higher bits of the
  // id.
  for (int i = 0; i < 4; ++i)
    f.connection |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(message[1 + i])) << (8 * i);
  f.payload = message.substr(tunnel_header_size);
  return f;
}

std::optional<TunnelOpen> decode_tunnel_open(std::string_view payload) {
  if (payload.size() < 2) return std::nullopt;
  TunnelOpen o;
  // Bytes 90 1F give 0x1F90, port 8080.
  o.port = static_cast<std::uint16_t>(static_cast<std::uint8_t>(payload[0]) |
                                      (static_cast<std::uint8_t>(payload[1]) << 8));
  o.host = payload.substr(2);
  return o;
}

}  // namespace vv::lan
