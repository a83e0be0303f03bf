#pragma once
// The data channel establishment protocol: OPEN and ACK messages, carried on
// SCTP with payload protocol 50. Pure.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vv::rtc {

namespace ppid {
constexpr std::uint32_t dcep = 50;
constexpr std::uint32_t text = 51;
constexpr std::uint32_t binary = 53;
constexpr std::uint32_t text_empty = 56;
constexpr std::uint32_t binary_empty = 57;
}  // namespace ppid

struct DcepOpen {
  std::uint8_t channel_type = 0;  // 0: reliable and ordered
  std::uint16_t priority = 0;
  std::uint32_t reliability = 0;
  std::string label;
  std::string protocol;
};

std::string encode_dcep_open(const DcepOpen& open);
std::string encode_dcep_ack();
bool is_dcep_ack(std::string_view m);
std::optional<DcepOpen> parse_dcep_open(std::string_view m);

}  // namespace vv::rtc
