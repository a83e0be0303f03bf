#pragma once
// ICE candidates: the SDP attribute text ("candidate:…") read and written, and
// candidate and pair priorities. Pure. Only UDP over IPv4 with component 1 is
// read; anything else does not parse.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rtc/address.h"

namespace vv::rtc {

enum class CandidateType : std::uint8_t { Host = 0, PeerReflexive = 1, ServerReflexive = 2, Relayed = 3 };

struct Candidate {
  std::string foundation;
  std::uint32_t priority = 0;
  SocketAddr addr;
  CandidateType type = CandidateType::Host;
  std::optional<SocketAddr> related;  // raddr/rport: the base of a reflexive candidate
};

// "candidate:…" (an "a=" before it is allowed); the transport in any letter case.
std::optional<Candidate> parse_candidate(std::string_view text);
// "candidate:…" without "a=" or line end.
std::string candidate_text(const Candidate& c);

const char* type_name(CandidateType t);  // "host", "prflx", "srflx", "relay"
std::uint32_t type_preference(CandidateType t);
std::uint32_t candidate_priority(CandidateType t, std::uint16_t local_preference);
std::uint64_t pair_priority(std::uint32_t controlling, std::uint32_t controlled);

}  // namespace vv::rtc
