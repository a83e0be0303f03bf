#include "device_tools/findings_json.h"

namespace vv::device_tools {
namespace {

using json = nlohmann::json;

std::string text_member(const json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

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
      f.level = checks::level_from_word(text_member(element, "l"));
      f.title = text_member(element, "t");
      f.detail = text_member(element, "d");
    }
    out.push_back(std::move(f));
  }
  return out;
}

std::optional<ServiceRow> service_row(json::const_iterator& it, json::const_iterator end) {
  for (; it != end; ++it) {
    const json& element = *it;
    if (!element.is_object()) continue;
    std::string name = text_member(element, "name");
    if (name.empty()) continue;
    ServiceRow row;
    row.name = std::move(name);
    row.display_name = text_member(element, "displayName");
    row.running = text_member(element, "status") == "Running";
    row.automatic = text_member(element, "startType") == "Automatic";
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
