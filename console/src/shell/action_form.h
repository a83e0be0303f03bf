#pragma once
// The least of the action forms that the dialog slot needs until the page
// engine brings its own: the request body from a form's answers and the list
// of changes an edit form would make. Pure logic.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/dialog.h"

namespace vv::shell {

// Edits of a device or a customer list their changes before anything is sent.
bool lists_changes(std::string_view method, std::string_view path_template);

// One key per field: yes/no fields as booleans, every other answer as text.
nlohmann::json form_body(const kit::Dialog& form);

// "• {label}: {old} → {new}" for every field whose trimmed answer differs from
// the row's value under its key; "–" for an empty side, yes/no as "da"/"ne".
std::vector<std::string> summarize_edit_changes(const kit::Dialog& form, const nlohmann::json& row);

}  // namespace vv::shell
