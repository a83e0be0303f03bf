#pragma once
// The JSON body of an action: each field's value by its kind (from the form's
// answer, the field's default or the selected row), stored under dotted keys,
// then the adjustments of a few endpoints (new company names, API key
// lifetimes, unnamed alert rules, clearing a device's customer or group, a
// device's consent tags). Also the change list an edit shows before it is
// saved. Pure: every unreadable input has a defined result.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/dialog.h"
#include "pages/page_table.h"

namespace vv::pages {

// The body; none for an action without fields. `form`: the confirmed form's
// fields, or none when no form was shown; `row`: the selected row or none.
std::optional<nlohmann::json> build_action_body(const ActionDescriptor& action,
                                                const std::vector<kit::DialogField>* form, const nlohmann::json* row);

// Stores the value under a dotted key, making objects on the way.
void insert_at_dotted_key(nlohmann::json& object, std::string_view key, nlohmann::json value);
// The value under a dotted key; null when a level is missing or no object.
const nlohmann::json* value_at_dotted_key(const nlohmann::json& object, std::string_view key);

// An optional "+" or "-" and decimal digits only, within the signed 64-bit range.
std::optional<std::int64_t> parse_whole_number(std::string_view text);

struct AlertKindCaption {
  std::string_view caption;  // empty for a kind the table does not know
  std::optional<std::string_view> unit;
};
AlertKindCaption alert_kind_caption(std::string_view kind);

// The error that keeps a confirmed form open: an "int" field whose non-empty
// answer is no whole number. None when the form can be sent.
std::optional<std::string> form_input_error(const ActionDescriptor& action, const std::vector<kit::DialogField>& form);

// Words separated by white space in the Unicode sense; empty pieces dropped.
std::vector<std::string> split_words(std::string_view text);

// Whether an edit lists its changes before saving: PUT on a device, a customer, a user or a role.
bool lists_changes(const ActionDescriptor& action);

// "• {label}: {old} → {new}" for each field whose shown value changed.
std::vector<std::string> summarize_edit_changes(const std::vector<kit::DialogField>& form, const nlohmann::json* row);

// The text a row value gives a form field: value_text, but a check-list's
// array as its items joined with "," so that each counts as ticked.
std::string field_text_of(const nlohmann::json& value, kit::FieldKind kind);

}  // namespace vv::pages
