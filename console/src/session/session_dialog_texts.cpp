/*
 * Turns session values into dialog text and choices, and typed text back into a forward request.
 * Diagnostics and collaborator rows go outwards from plain values or JSON, while the forward entry
 * comes inwards through the trimming and port helpers and yields either a complete request or
 * none. No state is kept between calls.
 */
#include "session/session_dialog_texts.h"

#include <cstdio>

#include "base/json_fields.h"

namespace vv::session {
namespace {

// snprintf cuts at 63 characters and still terminates, so a huge value is shortened and does not
// overrun the buffer.
std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// The result is a view into the caller's characters, valid no longer than they are; text of blanks
// alone gives an empty view.
std::string_view trimmed(std::string_view t) {
  const auto first = t.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return t.substr(first, t.find_last_not_of(" \t\r\n") - first + 1);
}

// The cap of five digits keeps v at 99999 or less, so the sum cannot overflow before the range
// test. Signs and inner blanks are refused; "00080" reads as 80, and 0 is accepted.
std::optional<std::uint16_t> read_port(std::string_view t) {
  if (t.empty() || t.size() > 5) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (v > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(v);
}

}  // namespace

std::string diagnostics_text(const DiagnosticsInput& in) {
  std::string t = "Velostran Vuvi · diagnostika seje\n\nPovezava: ";
  t += in.connected ? "vzpostavljena" : "ni vzpostavljena";
  t += "\nZaslon: " + std::to_string(in.width) + " × " + std::to_string(in.height);
  t += "\nNastavitev: kakovost " + std::to_string(in.quality) + " %, omejitev ";
  t += in.frame_rate == 0 ? std::string("brez omejitve") : std::to_string(in.frame_rate) + " sl./s";
  t += "\nPrenos: ";
  t += in.tiles_only ? "samo ploščice" : "samodejno";
  t += "\nKodek: ";
  t += in.picture_kind == 1 ? "H.264" : in.picture_kind == 2 ? "Ploščice (JPEG ali PNG)" : "Slika še ni prejeta";
  t += "\nPot slike: ";
  t += in.direct ? "neposredna (WebRTC)" : "prek strežnika";
  t += "\nZakasnitev do strežnika: ";
  t += in.rtt_ms != 0 ? std::to_string(in.rtt_ms) + " ms" : std::string("meritev še ni na voljo");
  t += "\nPreskočene dekodirane slike H.264: " + std::to_string(in.skipped);
  // At most one reason is given, and the order ranks them: a manual choice hides a decoder
  // failure, and a failure hides missing support.
  if (in.tiles_only) t += "\nRazlog za ploščice: ročna izbira.";
  else if (in.h264_failed) t += "\nRazlog za ploščice: dekodirnik H.264 ni vrnil veljavne slike.";
  else if (!in.h264_available) t += "\nRazlog za ploščice: H.264 na tem računalniku ni na voljo.";
  // Without records the means say nothing, so the text ends here instead of showing zeros as
  // measurements.
  if (in.records == 0) {
    t += "\n\nMeritve se zbirajo.";
    return t;
  }
  t += "\n\nPovprečje zadnjih " + std::to_string(in.records) + " meritev";
  t += "\nPrejeto: " + fixed(in.received, 1) + " slik ali paketov ploščic/s";
  t += "\nDekodirano: " + fixed(in.decoded, 1) + "/s";
  t += "\nPosodobitve prikaza: " + fixed(in.presented, 1) + "/s";
  t += "\nDohodni promet: " + fixed(in.mbits, 2) + " Mbit/s";
  t += "\n\nPri mirujočem namizju je malo slik običajno.";
  return t;
}

// An element that is not an object still gets an empty row, so row i stays element i of the array.
// Anything but an array gives no rows.
kit::ChoiceOptions collaborator_rows(const nlohmann::json& collaborators) {
  kit::ChoiceOptions rows;
  if (!collaborators.is_array()) return rows;
  for (const nlohmann::json& c : collaborators) {
    if (!c.is_object()) {
      rows.emplace_back(std::string(), std::string());
      continue;
    }
    std::string label = json_field_text(c, "userName");
    if (json_field_flag(c, "canControl")) label += " (ima nadzor)";
    rows.emplace_back(json_field_text(c, "userId"), std::move(label));
  }
  return rows;
}

std::optional<ForwardRequest> parse_forward_request(std::string_view target, std::string_view local_port) {
  target = trimmed(target);
  const auto local = read_port(trimmed(local_port));
  // The last colon is taken so that a host may contain colons itself: "fe80::1:22" gives host
  // "fe80::1" and port 22. Only the outer blanks are trimmed, so "host: 22" is refused for the
  // blank before its port.
  const auto colon = target.rfind(':');
  if (!local || colon == std::string_view::npos) return std::nullopt;
  const auto port = read_port(target.substr(colon + 1));
  if (!port || colon == 0) return std::nullopt;
  return ForwardRequest{std::string(target.substr(0, colon)), *port, *local};
}

}  // namespace vv::session
