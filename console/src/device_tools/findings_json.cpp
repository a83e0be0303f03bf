/*
 * Converts between findings and the JSON that workers hand to drawers, and picks usable rows out
 * of a device's service list. Reading tolerates malformed input in both cases, but differently: a
 * bad finding keeps its place as a default one, while a bad service is dropped.
 */
#include "device_tools/findings_json.h"

#include "base/json_fields.h"

namespace vv::device_tools {

using json = nlohmann::json;

json findings_to_json(const Findings& findings) {
  json out = json::array();
  for (const checks::ScriptFinding& f : findings)
    out.push_back({{"l", level_word(f.level)}, {"t", f.title}, {"d", f.detail}});
  return out;
}

Findings findings_from_json(const json& value) {
  Findings out;
  if (!value.is_array()) return out;
  out.reserve(value.size());
  for (const json& element : value) {
    checks::ScriptFinding f;
    if (element.is_object()) {
      f.level = checks::level_from_word(json_field_text(element, "l"));
      f.title = json_field_text(element, "t");
      f.detail = json_field_text(element, "d");
    }
    // Pushed even when the element was no object, so the result has one finding per array element
    // and positions stay matched.
    out.push_back(std::move(f));
  }
  return out;
}

// Works as a resumable scan: the caller keeps the iterator, and each call continues where the last
// one stopped.
std::optional<ServiceRow> service_row(json::const_iterator& it, json::const_iterator end) {
  for (; it != end; ++it) {
    const json& element = *it;
    if (!element.is_object()) continue;
    std::string name = json_field_text(element, "name");
    if (name.empty()) continue;
    ServiceRow row;
    row.name = std::move(name);
    row.display_name = json_field_text(element, "displayName");
    row.running = json_field_text(element, "status") == "Running";
    row.automatic = json_field_text(element, "startType") == "Automatic";
    // Steps past the used element before returning; without it the loop in parse_service_rows
    // would get the same row forever.
    ++it;
    return row;
  }
  return std::nullopt;
}

std::vector<ServiceRow> parse_service_rows(const json& value) {
  std::vector<ServiceRow> out;
  if (!value.is_array()) return out;
  auto it = value.cbegin();
  while (std::optional<ServiceRow> row = service_row(it, value.cend())) out.push_back(std::move(*row));
  return out;
}

}  // namespace vv::device_tools
