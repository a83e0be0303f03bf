/*
 * Writes and reads the OPEN message as a 12-byte big-endian header followed by label and protocol,
 * and the ACK as a single type byte.
 */
#include "rtc/dcep.h"

#include "rtc/byte_order.h"

namespace vv::rtc {
namespace {

constexpr std::uint8_t open_type = 0x03;
constexpr std::uint8_t ack_type = 0x02;


}  // namespace

std::string encode_dcep_open(const DcepOpen& o) {
  std::string m;
  m.push_back(static_cast<char>(open_type));
  m.push_back(static_cast<char>(o.channel_type));
  put16(m, o.priority);
  // High half first, then low, which gives the same four bytes as one big-endian 32-bit write.
  put16(m, static_cast<std::uint16_t>(o.reliability >> 16));
  put16(m, static_cast<std::uint16_t>(o.reliability));
  // Lengths are 16-bit fields, so label and protocol must each fit in 65535 bytes.
  put16(m, static_cast<std::uint16_t>(o.label.size()));
  put16(m, static_cast<std::uint16_t>(o.protocol.size()));
  m += o.label;
  m += o.protocol;
  return m;
}

std::string encode_dcep_ack() { return std::string(1, static_cast<char>(ack_type)); }

bool is_dcep_ack(std::string_view m) { return !m.empty() && static_cast<std::uint8_t>(m[0]) == ack_type; }

std::optional<DcepOpen> parse_dcep_open(std::string_view m) {
  if (m.size() < 12 || static_cast<std::uint8_t>(m[0]) != open_type) return std::nullopt;
  DcepOpen o;
  o.channel_type = static_cast<std::uint8_t>(m[1]);
  o.priority = be16(m, 2);
  o.reliability = static_cast<std::uint32_t>(be16(m, 4)) << 16 | be16(m, 6);
  const std::size_t label = be16(m, 8), protocol = be16(m, 10);
  // The lengths must fill the message exactly: a label of 4 and an empty protocol need 16 bytes.
  // This also keeps both substr calls in range.
  if (12 + label + protocol != m.size()) return std::nullopt;
  o.label = std::string(m.substr(12, label));
  o.protocol = std::string(m.substr(12 + label, protocol));
  return o;
}

}  // namespace vv::rtc
