#pragma once
// Session descriptions of a data-channel-only session: one m=application
// section over UDP/DTLS/SCTP. Pure: the offer is written from a record, the
// answer read into one.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtc/candidate.h"

namespace vv::rtc {

using Fingerprint = std::array<std::uint8_t, 32>;  // SHA-256 of the certificate

enum class DtlsSetup : std::uint8_t { ActPass, Active, Passive };

struct Description {
  std::uint64_t session_id = 0;
  std::string ice_ufrag;
  std::string ice_pwd;
  Fingerprint fingerprint{};
  DtlsSetup setup = DtlsSetup::ActPass;
  std::string mid = "0";
  std::uint16_t sctp_port = 5000;
  std::uint32_t max_message_size = 262144;
  std::vector<Candidate> candidates;
};

std::string render_description(const Description& d);
// The remote side's description; a text that is not a single usable
// application section with ICE credentials and a SHA-256 fingerprint is refused.
std::optional<Description> parse_description(std::string_view sdp);

std::string fingerprint_text(const Fingerprint& f);  // "AB:CD:…"
std::optional<Fingerprint> parse_fingerprint(std::string_view hex);

}  // namespace vv::rtc
