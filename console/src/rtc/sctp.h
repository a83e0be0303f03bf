#pragma once
// SCTP over DTLS for data channels, on usrsctp in its AF_CONN mode without
// threads: packets in and out through this object, the library's timers
// driven from the callers' clocks, and the data channel establishment
// protocol on top (the console opens its channel; an OPEN from the peer is
// acknowledged).
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vv::rtc {

using Instant = std::chrono::steady_clock::time_point;

struct SctpEvent {
  enum Kind : std::uint8_t { ChannelOpen, Data, ChannelClosed, Closed } kind = Data;
  std::uint16_t stream = 0;
  std::uint32_t ppid = 0;
  std::string data;  // Data: the message; ChannelOpen: the label
};

class Sctp {
 public:
  // The DTLS client takes even stream numbers, the server odd ones.
  Sctp(bool dtls_client, std::uint16_t local_port, std::uint16_t remote_port);
  ~Sctp();
  Sctp(const Sctp&) = delete;
  Sctp& operator=(const Sctp&) = delete;

  bool ok() const;
  void start(Instant now);
  void handle_packet(Instant now, std::string_view packet);
  void handle_timeout(Instant now);
  // Opens a reliable, ordered channel once the association is up; its stream number.
  std::uint16_t open_channel(std::string label, std::string protocol);
  // One message on an open stream; false when the stack refused it.
  bool send(std::uint16_t stream, std::uint32_t ppid, std::string_view message);

  std::optional<std::string> poll_transmit();
  std::optional<SctpEvent> poll_event();
  std::optional<Instant> next_timeout() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vv::rtc
