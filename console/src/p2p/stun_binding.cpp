/*
 * Writes a STUN Binding Request and reads the response to it, where the same transaction id must
 * be given to both calls because it ties the answer to its request.
 */
#include "p2p/stun_binding.h"

#include "rtc/byte_order.h"

namespace vv::p2p {
namespace {

constexpr std::uint8_t cookie[4] = {0x21, 0x12, 0xA4, 0x42};
constexpr std::size_t max_datagram = 2048;

using rtc::be16;

}  // namespace

std::string encode_stun_binding(const StunTxid& txid) {
  std::string m(8, '\0');
  m[1] = 0x01;
  for (int i = 0; i < 4; ++i) m[4 + i] = static_cast<char>(cookie[i]);
  m.append(reinterpret_cast<const char*>(txid.data()), txid.size());
  return m;
}

std::optional<rtc::SocketAddr> read_binding_response(std::string_view d, const StunTxid& txid) {
  const std::size_t n = d.size();
  // 20 header bytes plus the 4 of one attribute header.
  if (n < 24 || n > max_datagram) return std::nullopt;
  if (static_cast<std::uint8_t>(d[0]) != 0x01 || static_cast<std::uint8_t>(d[1]) != 0x01) return std::nullopt;
  for (int i = 0; i < 4; ++i)
    if (static_cast<std::uint8_t>(d[4 + i]) != cookie[i]) return std::nullopt;
  for (std::size_t i = 0; i < 12; ++i)
    if (static_cast<std::uint8_t>(d[8 + i]) != txid[i]) return std::nullopt;
  std::size_t p = 20;
  while (p + 4 <= n) {
    const std::uint16_t type = be16(d, p);
    const std::size_t len = be16(d, p + 2);
    // Keeps the value inside the datagram; the length test below then makes v[1] to v[7] readable.
    if (p + 4 + len > n) break;
    const std::string_view v = d.substr(p + 4, len);
    if (type == 0x0020 && len == 8 && static_cast<std::uint8_t>(v[1]) == 1) {
      rtc::SocketAddr a;
      // The port is XORed with the cookie's first half: 0x3299 on the wire gives 0x138B, 5003.
      a.port = static_cast<std::uint16_t>(be16(v, 2) ^ 0x2112);
      for (int i = 0; i < 4; ++i) a.ip = a.ip << 8 | (static_cast<std::uint8_t>(v[4 + i]) ^ cookie[i]);
      return a;
    }
    // Values are padded to four bytes, so a length of 5 advances by 4 + 8.
    p += 4 + ((len + 3) & ~std::size_t{3});
  }
  return std::nullopt;
}

}  // namespace vv::p2p
