#include "pages/action_path.h"

#include "api/request_path.h"
#include "present/value_text.h"

namespace vv::pages {

std::optional<std::string> path_value_text(const nlohmann::json& value) {
  if (value.is_null()) return std::nullopt;
  // As a list cell shows it: an array's elements joined with ", ".
  return present::value_text(value);
}

Result<std::string> fill_placeholders(std::string_view path, const std::optional<std::string>& device_id,
                                      const nlohmann::json& row, bool encode) {
  const auto value_of = [&](std::string_view name) -> std::optional<std::string> {
    if (name == "dev" && device_id) return *device_id;
    if (!row.is_object()) return std::nullopt;
    const auto it = row.find(name);
    return it == row.end() ? std::nullopt : path_value_text(*it);
  };
  return api::fill_path(path, value_of, encode ? api::PathFill::Segment : api::PathFill::Text);
}

Result<std::string> fill_action_path(const ActionDescriptor& action, const std::optional<std::string>& device_id,
                                     const nlohmann::json& row) {
  const std::string_view path = action.path;
  if (action.flags.opens_device) return fill_placeholders(path, device_id, row, false);
  // "save:{path}|{file name}" and "sheet:{path}|{file name}": the name is no path segment.
  if (path.starts_with("save:") || path.starts_with("sheet:")) {
    const std::size_t bar = path.find('|');
    if (bar != std::string_view::npos) {
      auto request = fill_placeholders(path.substr(0, bar), device_id, row, true);
      if (!request.ok()) return request;
      // A name whose value is missing becomes the default local name ("prenos.bin", "list.html").
      auto name = fill_placeholders(path.substr(bar + 1), device_id, row, false);
      return request.value() + "|" + (name.ok() ? name.value() : std::string());
    }
  }
  return fill_placeholders(path, device_id, row, true);
}

}  // namespace vv::pages
