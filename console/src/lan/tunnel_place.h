#pragma once
// Where a LAN tunnel listens on this computer: a loopback address and a
// fallback port derived from the site, the device and the port, so a tool
// started again finds the same address. Pure.
#include <cstdint>
#include <string>
#include <string_view>

namespace vv::lan {

// "{site}:{device}:{port}", the registry's key.
std::string tunnel_key(std::string_view site_id, std::string_view device_id, std::int64_t port);

struct TunnelPlace {
  std::uint8_t a = 0, b = 0, c = 0;  // 127.a.b.c; a in 64..253, c in 1..254
  std::uint16_t fallback_port = 0;   // 20000..39999
};
TunnelPlace tunnel_place(std::string_view key);

}  // namespace vv::lan
