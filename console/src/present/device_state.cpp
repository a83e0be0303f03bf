/*
 * Turns the values of a device record into short Slovene texts, a palette colour and initials for
 * the pages. The functions are independent of each other and share only constant tables, so they
 * may be called in any order. State and health words are compared exactly, case included, and an
 * unknown word still gives a usable result instead of an error. The two functions that read a JSON
 * record return an empty text when there is nothing to show.
 */
#include "present/device_state.h"

#include <vector>

#include "base/json_fields.h"
#include "base/unicode_case.h"

namespace vv::present {
namespace {

using json = nlohmann::json;

constexpr std::string_view dot_separator = " · ";

struct StateCaption {
  std::string_view state, caption;
};

constexpr StateCaption state_captions[] = {
    {"Online", "Na zvezi"},
    {"Busy", "V seji"},
    {"Connecting", "Povezovanje"},
    {"Reconnecting", "Ponovno povezovanje"},
    {"Booting", "Zaganjanje"},
    {"ShuttingDown", "Izklapljanje"},
    {"Installing", "Nameščanje"},
    {"Updating", "Posodabljanje"},
    {"Sleeping", "Spanje"},
};

}  // namespace

std::string device_state_caption(std::string_view state, std::string_view offline_reason) {
  // Only "Offline" looks at the reason; a missing or unknown reason counts as unreachable, not as
  // switched off.
  if (state == "Offline") return offline_reason == "DeviceShutdown" ? "Ugasnjen" : "Nedosegljiv";
  for (const StateCaption& s : state_captions)
    if (s.state == state) return std::string(s.caption);
  // A state without a caption is shown as it came, so a new server state stays visible.
  return std::string(state);
}

std::uint32_t state_colour(const kit::Palette& p, std::string_view s) {
  if (s == "Online" || s == "Busy" || s == "Healthy") return p.success;
  if (s == "Warning" || s == "Booting" || s == "Updating" || s == "Connecting" || s == "Installing" ||
      s == "Reconnecting")
    return p.warning;
  if (s == "Critical") return p.danger;
  // "Offline" ends here too, together with the words not listed above.
  return p.border_strong;
}

std::string presence_line(const records::DeviceRecord& record) {
  // An offline device shows no presence at all, even if its record still holds one.
  if (!records::device_online(record)) return {};
  auto it = record.find("presence");
  if (it == record.end() || it->is_null()) return {};
  const json& presence = *it;
  if (!presence.is_object()) return "nihče ni prijavljen";
  const std::string* user = json_field_string(presence, "userName");
  if (!user) return "nihče ni prijavljen";
  const std::string u = *user + std::string(dot_separator);
  // The lock is tested before the idle time, so a locked session never shows as active or away.
  if (json_field_flag(presence, "locked")) return u + "zaklenjen";
  const std::optional<std::int64_t> seconds = json_field_whole(presence, "idleSeconds");
  if (!seconds) return u + "prijavljen";
  // Exactly 300 seconds is still active; 301 gives 301 / 60 = "5 min", as the minutes are rounded
  // down.
  if (*seconds <= 300) return u + "aktiven";
  return u + "odsoten " + std::to_string(*seconds / 60) + " min";
}

std::string network_line(const records::DeviceRecord& record) {
  const bool has_local = record.is_object() && record.contains("localIp") && record["localIp"].is_string();
  const bool has_public = record.is_object() && record.contains("publicIp") && record["publicIp"].is_string();
  const std::string l = records::device_text(record, "localIp"), p = records::device_text(record, "publicIp");
  // The same address in both fields is shown once.
  if (has_local && has_public) return l == p ? l : l + std::string(dot_separator) + p;
  if (has_local) return l;
  if (has_public) return p;
  return {};
}

std::string initials(std::string_view name) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // The loop runs one step past the end, so the last piece is closed although no separator follows
  // it.
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] != ' ' && name[i] != '-' && name[i] != '_' && name[i] != '.') continue;
    std::string_view piece = name.substr(start, i - start);
    start = i + 1;
    if (piece.empty()) continue;
    std::size_t len = 1;
    // A piece counts only if it begins with a letter: "PC-01 Ana" skips "01" and gives "PA".
    if (is_unicode_letter(utf8_code_point(piece, 0, len))) pieces.push_back(piece);
    if (pieces.size() == 2) break;
  }
  if (pieces.empty()) return "?";
  std::string out;
  std::size_t len = 1;
  if (pieces.size() == 1) {
    append_upper(out, utf8_code_point(pieces[0], 0, len));
    // A single piece gives its first two characters ("server" becomes "SE"); `len` is the first
    // one's byte length, so a multi-byte letter stays whole.
    if (len < pieces[0].size()) {
      std::size_t len2 = 1;
      append_upper(out, utf8_code_point(pieces[0], len, len2));
    }
    return out;
  }
  append_upper(out, utf8_code_point(pieces[0], 0, len));
  append_upper(out, utf8_code_point(pieces[1], 0, len));
  return out;
}

}  // namespace vv::present
