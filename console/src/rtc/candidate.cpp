/*
 * Reads an ICE candidate line into a Candidate, writes one back, and computes the priorities by
 * which candidates and pairs are ranked. Parsing strips line end and prefix, splits the rest into
 * words and checks the fixed fields by position before it looks at the optional pairs. The first
 * field that doesn't fit ends it with no result, so a caller never gets a half-filled candidate.
 */
#include "rtc/candidate.h"

#include <algorithm>
#include <vector>

#include "base/utf.h"

namespace vv::rtc {
namespace {

std::vector<std::string_view> words(std::string_view t) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  // The cap of 32 words bounds the work on overlong text; what follows is ignored, not refused.
  while (i < t.size() && out.size() < 32) {
    while (i < t.size() && t[i] == ' ') ++i;
    std::size_t j = i;
    while (j < t.size() && t[j] != ' ') ++j;
    // Trailing blanks leave j equal to i, and no empty word is added. The views point into the
    // caller's text, which must outlive them.
    if (j > i) out.push_back(t.substr(i, j - i));
    i = j;
  }
  return out;
}

std::optional<std::uint64_t> number(std::string_view w, std::uint64_t max) {
  // Ten digits hold any 32-bit value and can't overflow 64 bits, so the range check can wait until
  // the end: 4294967296 is read whole and then refused.
  if (w.empty() || w.size() > 10) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : w) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (v > max) return std::nullopt;
  return v;
}

std::optional<CandidateType> type_from(std::string_view w) {
  if (w == "host") return CandidateType::Host;
  if (w == "prflx") return CandidateType::PeerReflexive;
  if (w == "srflx") return CandidateType::ServerReflexive;
  if (w == "relay") return CandidateType::Relayed;
  return std::nullopt;
}

bool foundation_ok(std::string_view f) {
  if (f.empty() || f.size() > 32) return false;
  return std::all_of(f.begin(), f.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '/';
  });
}

}  // namespace

std::optional<Candidate> parse_candidate(std::string_view text) {
  std::string_view t = text;
  while (!t.empty() && (t.back() == '\r' || t.back() == '\n' || t.back() == ' ')) t.remove_suffix(1);
  // substr shortens its count at the end of the text, so these prefix tests also hold for very
  // short input.
  if (t.substr(0, 2) == "a=") t.remove_prefix(2);
  if (t.substr(0, 10) != "candidate:") return std::nullopt;
  t.remove_prefix(10);
  const auto w = words(t);
  // Seven words make w[0] to w[6] readable; the type word w[7] gets its own check further down.
  if (w.size() < 7) return std::nullopt;
  Candidate c;
  if (!foundation_ok(w[0])) return std::nullopt;
  c.foundation = std::string(w[0]);
  if (w[1] != "1") return std::nullopt;
  if (!equal_ascii_case(w[2], "udp")) return std::nullopt;
  const auto prio = number(w[3], 0xFFFFFFFFu);
  const auto ip = parse_ipv4(w[4]);
  const auto port = number(w[5], 65535);
  // The size test must stay ahead of the read of w[7] below. Port 0 is refused here, though number
  // lets it through.
  if (!prio || !ip || !port || *port == 0 || w[6] != "typ" || w.size() < 8) return std::nullopt;
  const auto type = type_from(w[7]);
  if (!type) return std::nullopt;
  c.priority = static_cast<std::uint32_t>(*prio);
  c.addr = SocketAddr{*ip, static_cast<std::uint16_t>(*port)};
  c.type = *type;
  // Extensions come as name-value pairs; raddr and rport are the ones read.
  std::optional<std::uint32_t> raddr;
  std::optional<std::uint64_t> rport;
  // The bound i + 1 drops a last name without a value. Unknown pairs are stepped over, and a bad
  // raddr or rport only leaves that value unset.
  for (std::size_t i = 8; i + 1 < w.size(); i += 2) {
    if (w[i] == "raddr") raddr = parse_ipv4(w[i + 1]);
    if (w[i] == "rport") rport = number(w[i + 1], 65535);
  }
  // One of the two without the other gives no related address.
  if (raddr && rport) c.related = SocketAddr{*raddr, static_cast<std::uint16_t>(*rport)};
  return c;
}

std::string candidate_text(const Candidate& c) {
  std::string t = "candidate:" + c.foundation + " 1 udp " + std::to_string(c.priority) + " " + ip_text(c.addr.ip) +
                  " " + std::to_string(c.addr.port) + " typ " + type_name(c.type);
  if (c.related)
    t += " raddr " + ip_text(c.related->ip) + " rport " + std::to_string(c.related->port);
  return t;
}

const char* type_name(CandidateType t) {
  switch (t) {
    case CandidateType::Host: return "host";
    case CandidateType::PeerReflexive: return "prflx";
    case CandidateType::ServerReflexive: return "srflx";
    case CandidateType::Relayed: return "relay";
  }
  return "host";
}

std::uint32_t type_preference(CandidateType t) {
  switch (t) {
    case CandidateType::Host: return 126;
    case CandidateType::PeerReflexive: return 110;
    case CandidateType::ServerReflexive: return 100;
    case CandidateType::Relayed: return 0;
  }
  return 0;
}

std::uint32_t candidate_priority(CandidateType t, std::uint16_t local_preference) {
  // The last byte is 256 minus the component, which is 1 here. A host candidate with local
  // preference 65535 gets 126 * 2^24 + 65535 * 256 + 255 = 2130706431.
  return (type_preference(t) << 24) | (static_cast<std::uint32_t>(local_preference) << 8) | (256 - 1);
}

std::uint64_t pair_priority(std::uint32_t g, std::uint32_t d) {
  const std::uint64_t lo = std::min(g, d), hi = std::max(g, d);
  // The lower priority weighs most, and the last bit breaks the tie between mirrored pairs: (2, 1)
  // gives 4294967301, (1, 2) gives 4294967300. Both ends get the same value if they agree on who
  // is controlling.
  return (lo << 32) + 2 * hi + (g > d ? 1 : 0);
}

}  // namespace vv::rtc
