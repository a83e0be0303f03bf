/*
 * Turns the server's reply about sessions into value and label pairs for a list, and finds the
 * label again for a chosen value. Items without the needed texts are skipped instead of failing
 * the whole reply. The functions keep no state, so the caller holds the pairs and passes them back
 * for the lookup.
 */
#include "remote/recordings.h"

#include <algorithm>

#include "base/utf.h"

namespace vv::remote {

std::vector<std::pair<std::string, std::string>> recording_options(const nlohmann::json& reply) {
  std::vector<std::pair<std::string, std::string>> out;
  if (!reply.is_object() || !reply.contains("items") || !reply["items"].is_array()) return out;
  for (const auto& item : reply["items"]) {
    if (!item.is_object()) continue;
    const auto ended = item.find("endedAt");
    const auto id = item.find("id");
    // Both must be strings: a session without an end isn't offered, and without an id there would
    // be no value to choose.
    if (ended == item.end() || !ended->is_string() || id == item.end() || !id->is_string()) continue;
    std::string device = "Naprava";
    if (const auto d = item.find("deviceName"); d != item.end() && d->is_string()) device = d->get<std::string>();
    std::string started;
    if (const auto s = item.find("startedAt"); s != item.end() && s->is_string()) {
      const std::string& text = s->get_ref<const std::string&>();
      // The first 16 characters, whole characters only.
      std::size_t i = 0, chars = 0;
      while (i < text.size() && chars < 16) {
        // Steps by whole UTF-8 characters, so the cut can't split one. "YYYY-MM-DDThh:mm:ss" ends
        // after the minutes and, with the T replaced, reads "YYYY-MM-DD hh:mm".
        i += utf8_char_len(text, i);
        ++chars;
      }
      started = text.substr(0, i);
      std::replace(started.begin(), started.end(), 'T', ' ');
    }
    out.emplace_back(id->get<std::string>(), device + " · " + started);
  }
  return out;
}

std::string recording_label(const std::vector<std::pair<std::string, std::string>>& options, std::string_view value) {
  for (const auto& [v, label] : options)
    if (v == value) return label;
  return "Posnetek seje";
}

std::string recording_failure_text(int http_status, std::string_view error_text) {
  return http_status == 404 ? "Za to sejo ni posnetka." : std::string(error_text);
}

}  // namespace vv::remote
