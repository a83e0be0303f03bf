#pragma once
// The path of a pressed action with its placeholders filled: "{dev}" from the
// open device, "{key}" from the selected row. Each value is one percent-encoded
// path segment; the file name after "|" of "save:" and "sheet:" paths and the
// device id of an action that only opens a device page take values as they
// stand. A placeholder of the request left without a value, or with an empty
// value, is an error: such a request is never sent. A file name left without
// one is empty, so the local file takes its default name.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "pages/page_table.h"

namespace vv::pages {

Result<std::string> fill_action_path(const ActionDescriptor& action, const std::optional<std::string>& device_id,
                                     const nlohmann::json& row);

// The same for a bare path or list endpoint; `encode` false takes values as they stand.
Result<std::string> fill_placeholders(std::string_view path, const std::optional<std::string>& device_id,
                                      const nlohmann::json& row, bool encode = true);

// The text a row value gives in a path, as a list cell shows it (value_text):
// a text as it stands, a number in decimal, a boolean "true"/"false", an
// array's elements joined with ", "; none for null.
std::optional<std::string> path_value_text(const nlohmann::json& value);

}  // namespace vv::pages
