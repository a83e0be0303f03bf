#pragma once
// DTLS 1.2 over the ICE path, sans I/O, on Mbed TLS: either role (the server
// with cookie exchange and a certificate request), the records in and out as
// datagrams, its retransmission timer on the caller's clock. The peer's
// certificate must match the SHA-256 fingerprint of its description; nothing
// else about it is trusted.
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "rtc/sdp.h"

namespace vv::rtc {

using Instant = std::chrono::steady_clock::time_point;

// A self-signed ECDSA P-256 certificate with its key, made once per session.
struct DtlsIdentity;
std::shared_ptr<DtlsIdentity> make_identity();
Fingerprint identity_fingerprint(const DtlsIdentity& id);

enum class DtlsState : std::uint8_t { Handshaking, Connected, Closed, Failed };

class Dtls {
 public:
  // client_id: the peer's transport address, bound into the server's cookies.
  Dtls(std::shared_ptr<DtlsIdentity> identity, bool server, Fingerprint peer, std::string client_id);
  ~Dtls();
  Dtls(const Dtls&) = delete;
  Dtls& operator=(const Dtls&) = delete;

  // Begins the handshake (the client sends its hello).
  void start(Instant now);
  void handle_datagram(Instant now, std::string_view record);
  void handle_timeout(Instant now);
  // Application data out (one SCTP packet per call); false when it could not be sent.
  bool send(Instant now, std::string_view data);

  std::optional<std::string> poll_transmit();
  std::optional<std::string> poll_data();
  std::optional<Instant> next_timeout() const;
  DtlsState state() const;
  // What failed, for the log; empty unless the state is Failed.
  std::string failure() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vv::rtc
