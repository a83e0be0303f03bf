#pragma once
// An IPv4 socket address as the direct path uses it: address and port in host
// order. Pure; the socket code converts to and from sockaddr_in.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vv::rtc {

struct SocketAddr {
  std::uint32_t ip = 0;  // 198.51.100.7 is 0xC6336407
  std::uint16_t port = 0;
  auto operator<=>(const SocketAddr&) const = default;
};

std::string ip_text(std::uint32_t ip);
std::string addr_text(const SocketAddr& a);  // "a.b.c.d:port"
// Dotted decimal only, four parts of 0 to 255, no leading signs or blanks.
std::optional<std::uint32_t> parse_ipv4(std::string_view text);

}  // namespace vv::rtc
