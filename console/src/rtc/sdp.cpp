// The description writer, then the reader (line split, session and media
// attributes, the checks at the end).
#include "rtc/sdp.h"

#include "base/utf.h"

namespace vv::rtc {
namespace {

constexpr std::size_t max_lines = 2000;
// Further candidates are ignored; they do not make the description fail.
constexpr std::size_t max_candidates = 64;

const char* setup_text(DtlsSetup s) {
  switch (s) {
    case DtlsSetup::Active: return "active";
    case DtlsSetup::Passive: return "passive";
    case DtlsSetup::ActPass: return "actpass";
  }
  // Reached only by a value outside the enumeration.
  return "actpass";
}

// Letters, digits, '+' and '/' are the characters ICE allows in its user fragment and password.
// The length limits are inclusive.
bool ice_chars(std::string_view t, std::size_t min, std::size_t max) {
  if (t.size() < min || t.size() > max) return false;
  for (char c : t)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '/'))
      return false;
  return true;
}

std::optional<std::uint32_t> small_number(std::string_view w) {
  // Nine digits give at most 999,999,999, which fits 32 bits, so the loop needs no overflow check.
  // Longer numbers are refused, even with leading zeros.
  if (w.empty() || w.size() > 9) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : w) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return v;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string fingerprint_text(const Fingerprint& f) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string t;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (i) t.push_back(':');
    // The high half of the byte comes first: 0xAB gives 10 and 11, so "AB".
    t.push_back(digits[f[i] >> 4]);
    t.push_back(digits[f[i] & 15]);
  }
  return t;
}

std::optional<Fingerprint> parse_fingerprint(std::string_view hex) {
  // 32 pairs of digits and 31 colons make 95 characters. Byte i sits at 3i and 3i + 1, its colon
  // at 3i + 2.
  if (hex.size() != 32 * 3 - 1) return std::nullopt;
  Fingerprint f{};
  for (std::size_t i = 0; i < 32; ++i) {
    const int hi = hex_digit(hex[i * 3]), lo = hex_digit(hex[i * 3 + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // The last byte, at 93 and 94, has no colon after it; testing i first keeps the read inside
    // the text.
    if (i < 31 && hex[i * 3 + 2] != ':') return std::nullopt;
    f[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return f;
}

std::string render_description(const Description& d) {
  std::string s;
  auto line = [&](const std::string& l) { s += l + "\r\n"; };
  line("v=0");
  line("o=- " + std::to_string(d.session_id) + " 2 IN IP4 127.0.0.1");
  line("s=-");
  line("t=0 0");
  // The group must name the same mid as the section below, or the two lines would not belong
  // together.
  line("a=group:BUNDLE " + d.mid);
  line("m=application 9 UDP/DTLS/SCTP webrtc-datachannel");
  line("c=IN IP4 0.0.0.0");
  line("a=ice-ufrag:" + d.ice_ufrag);
  line("a=ice-pwd:" + d.ice_pwd);
  line("a=ice-options:trickle");
  line("a=fingerprint:sha-256 " + fingerprint_text(d.fingerprint));
  line(std::string("a=setup:") + setup_text(d.setup));
  line("a=mid:" + d.mid);
  line("a=sctp-port:" + std::to_string(d.sctp_port));
  line("a=max-message-size:" + std::to_string(d.max_message_size));
  for (const auto& c : d.candidates) line("a=" + candidate_text(c));
  return s;
}

// Unknown lines are skipped, and attributes may come in any order, so completeness is checked only
// after the last line. Where an attribute is repeated, the last usable one wins.
std::optional<Description> parse_description(std::string_view sdp) {
  Description d;
  d.mid.clear();
  bool have_fingerprint = false, have_setup = false, in_media = false, media_seen = false, media_ok = false;
  std::size_t lines = 0, pos = 0;
  while (pos < sdp.size()) {
    std::size_t end = sdp.find('\n', pos);
    // A last line without a line break still counts; pos then passes the end and the loop stops.
    if (end == std::string_view::npos) end = sdp.size();
    std::string_view l = sdp.substr(pos, end - pos);
    pos = end + 1;
    // Accepts lines ending in CRLF or in a bare LF.
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    if (l.empty()) continue;
    if (++lines > max_lines) return std::nullopt;
    if (l.substr(0, 2) == "m=") {
      // One section only: a second one would be a media the console never asked for.
      if (media_seen) return std::nullopt;
      media_seen = in_media = true;
      // "m=application <port> <protocol> …"; port 0 is a refused section.
      const std::string_view rest = l.substr(0, 14) == "m=application " ? l.substr(14) : std::string_view{};
      // For "9 UDP/DTLS/SCTP webrtc-datachannel" the port is "9" and proto the rest. Any other
      // kind of media leaves both empty, which fails media_ok.
      const auto sp = rest.find(' ');
      const std::string_view port = rest.substr(0, sp);
      const std::string_view proto = sp == std::string_view::npos ? std::string_view{} : rest.substr(sp + 1);
      media_ok = !port.empty() && port != "0" &&
                 (proto.substr(0, 14) == "UDP/DTLS/SCTP " || proto.substr(0, 10) == "DTLS/SCTP ");
      continue;
    }
    if (l.substr(0, 2) == "o=") {
      const auto sp1 = l.find(' ');
      const auto sp2 = sp1 == std::string_view::npos ? sp1 : l.find(' ', sp1 + 1);
      if (sp2 != std::string_view::npos) {
        std::uint64_t v = 0;
        for (char c : l.substr(sp1 + 1, sp2 - sp1 - 1)) {
          // Stops before v * 10 + 9 could overflow: up to 1844674407370955160 another digit still
          // fits. What was read so far is kept, so "12x4" gives 12.
          if (c < '0' || c > '9' || v > (UINT64_MAX - 9) / 10) break;
          v = v * 10 + static_cast<std::uint64_t>(c - '0');
        }
        d.session_id = v;
      }
      continue;
    }
    if (l.substr(0, 2) != "a=") continue;
    const std::string_view a = l.substr(2);
    const auto colon = a.find(':');
    // Without a colon the whole text is the name and the value is empty.
    const std::string_view name = a.substr(0, colon);
    const std::string_view value = colon == std::string_view::npos ? std::string_view{} : a.substr(colon + 1);
    // The ICE credentials, fingerprint and setup are accepted before the media section as well as
    // inside it; the attributes tested with in_media are not.
    if (name == "ice-ufrag") {
      d.ice_ufrag = std::string(value);
    } else if (name == "ice-pwd") {
      d.ice_pwd = std::string(value);
    } else if (name == "fingerprint") {
      const auto sp = value.find(' ');
      // Other hashes and malformed values are passed over, so a peer may list several as long as
      // one sha-256 is readable.
      if (sp != std::string_view::npos && equal_ascii_case(value.substr(0, sp), "sha-256")) {
        if (auto f = parse_fingerprint(value.substr(sp + 1))) {
          d.fingerprint = *f;
          have_fingerprint = true;
        }
      }
    } else if (name == "setup") {
      have_setup = true;
      if (value == "active") d.setup = DtlsSetup::Active;
      else if (value == "passive") d.setup = DtlsSetup::Passive;
      else if (value == "actpass") d.setup = DtlsSetup::ActPass;
      else return std::nullopt;
    } else if (name == "mid" && in_media) {
      d.mid = std::string(value.substr(0, 32));
    } else if (name == "sctp-port" && in_media) {
      const auto v = small_number(value);
      // A bad port is fatal, while an unreadable max-message-size below just leaves the default.
      if (!v || *v == 0 || *v > 65535) return std::nullopt;
      d.sctp_port = static_cast<std::uint16_t>(*v);
    } else if (name == "max-message-size" && in_media) {
      if (const auto v = small_number(value)) d.max_message_size = *v;
    } else if (name == "candidate" && in_media) {
      if (auto c = parse_candidate(l); c && d.candidates.size() < max_candidates) d.candidates.push_back(*c);
    }
  }
  if (!media_ok || !have_fingerprint || !have_setup) return std::nullopt;
  // The minimum lengths, 4 and 22, are those ICE sets. A missing attribute is an empty string here
  // and fails too.
  if (!ice_chars(d.ice_ufrag, 4, 256) || !ice_chars(d.ice_pwd, 22, 256)) return std::nullopt;
  // A peer that sent no mid, or an empty one, gets "0".
  if (d.mid.empty()) d.mid = "0";
  return d;
}

}  // namespace vv::rtc
