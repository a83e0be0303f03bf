#pragma once
// STUN messages as ICE uses them (Binding requests, success and error
// answers): a bounded reader, a writer, and the integrity and fingerprint
// attributes. Pure; the keyed hash comes in as a function so the reader can be
// fuzzed without the crypto library.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtc/address.h"

namespace vv::rtc {

using TransactionId = std::array<std::uint8_t, 12>;
using HmacSha1 = std::array<std::uint8_t, 20> (*)(std::string_view key, std::string_view data);

namespace stun {
constexpr std::uint32_t magic_cookie = 0x2112A442;
constexpr std::uint16_t binding_request = 0x0001;
constexpr std::uint16_t binding_success = 0x0101;
constexpr std::uint16_t binding_error = 0x0111;
constexpr std::uint16_t binding_indication = 0x0011;

constexpr std::uint16_t mapped_address = 0x0001;
constexpr std::uint16_t username = 0x0006;
constexpr std::uint16_t message_integrity = 0x0008;
constexpr std::uint16_t error_code = 0x0009;
constexpr std::uint16_t xor_mapped_address = 0x0020;
constexpr std::uint16_t priority = 0x0024;
constexpr std::uint16_t use_candidate = 0x0025;
constexpr std::uint16_t fingerprint = 0x8028;
constexpr std::uint16_t ice_controlled = 0x8029;
constexpr std::uint16_t ice_controlling = 0x802A;

constexpr std::uint16_t role_conflict = 487;
constexpr std::uint16_t unauthorized = 401;
constexpr std::uint16_t bad_request = 400;
}  // namespace stun

struct StunAttr {
  std::uint16_t type = 0;
  std::string_view value;
  std::size_t offset = 0;  // of the attribute's header in the message
};

struct StunMessage {
  std::uint16_t type = 0;
  TransactionId txid{};
  std::vector<StunAttr> attrs;  // in order, at most 64
  std::string_view raw;         // the whole message
};

// A datagram that may be STUN by its first byte and magic cookie (RFC 7983's demultiplexing).
bool looks_like_stun(std::string_view datagram);
// The header checks and a walk of the attributes that never reads past the end.
std::optional<StunMessage> parse_stun(std::string_view datagram);
const StunAttr* find_attr(const StunMessage& m, std::uint16_t type);

std::optional<std::uint64_t> attr_u64(const StunAttr* a);
std::optional<std::uint32_t> attr_u32(const StunAttr* a);
std::optional<SocketAddr> attr_xor_address(const StunAttr* a);  // IPv4 only
std::optional<std::uint16_t> error_number(const StunMessage& m);  // class * 100 + number

// MESSAGE-INTEGRITY with the short-term key; false when absent or wrong.
bool integrity_ok(const StunMessage& m, std::string_view key, HmacSha1 hmac);
// FINGERPRINT as the last attribute; false when absent or wrong.
bool fingerprint_ok(const StunMessage& m);

class StunWriter {
 public:
  StunWriter(std::uint16_t type, const TransactionId& txid);
  void add(std::uint16_t type, std::string_view value);
  void add_u32(std::uint16_t type, std::uint32_t v);
  void add_u64(std::uint16_t type, std::uint64_t v);
  void add_xor_address(const SocketAddr& a);
  void add_error(std::uint16_t code, std::string_view reason);
  // Appends MESSAGE-INTEGRITY (when a key is given) and FINGERPRINT, then the message.
  std::string finish(std::optional<std::string_view> key, HmacSha1 hmac);

 private:
  void set_length(std::size_t body);
  std::string m_;
};

}  // namespace vv::rtc
