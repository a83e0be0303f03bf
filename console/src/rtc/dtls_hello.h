#pragma once
// A ClientHello that arrives in DTLS fragments, joined into one record before
// the DTLS library sees it (Mbed TLS 2.28 refuses a fragmented ClientHello,
// which OpenSSL-based peers send when they know no path MTU). Only framing:
// the joined message is what the handshake hash covers anyway. Pure.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vv::rtc {

struct HelloAssembly {
  bool collecting = false;
  std::uint16_t message_seq = 0;
  std::uint32_t length = 0;
  std::string body;     // the message body, `length` bytes
  std::string covered;  // one byte per body byte: 1 once received
  std::string record_head;  // type and version of the first fragment's record
  std::uint64_t last_record_seq = 0;
};

// The datagram to hand to the DTLS library: unchanged unless it is a
// ClientHello fragment; none while fragments are still missing; the joined
// ClientHello as one record once the last one came.
std::optional<std::string> join_client_hello(HelloAssembly& a, std::string_view datagram);

}  // namespace vv::rtc
