#include "lan/tunnel_place.h"

#include "base/hash.h"

namespace vv::lan {

std::string tunnel_key(std::string_view site_id, std::string_view device_id, std::int64_t port) {
  std::string key(site_id);
  key += ':';
  key += device_id;
  key += ':';
  key += std::to_string(port);
  return key;
}

TunnelPlace tunnel_place(std::string_view key) {
  const std::uint64_t h = fnv1a64(key);
  const auto byte = [h](int n) { return static_cast<unsigned>((h >> (8 * n)) & 0xFF); };
  TunnelPlace p;
  // The second octet stays clear of 127.0 (the usual loopback) and the last
  // never ends in 0 or 255.
  p.a = static_cast<std::uint8_t>(byte(0) < 190 ? byte(0) + 64 : byte(0) + 130 - 256);
  p.b = static_cast<std::uint8_t>(byte(1));
  p.c = static_cast<std::uint8_t>(byte(2) < 254 ? byte(2) + 1 : byte(2) + 3 - 256);
  p.fallback_port = static_cast<std::uint16_t>(20000 + ((byte(3) * 256 + byte(4)) % 20000));
  return p;
}

}  // namespace vv::lan
