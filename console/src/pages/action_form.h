#pragma once
// The form of an action: one dialog field per labelled field descriptor, with
// the widget its kind calls for, its first value from the selected row or the
// default, and the options of its pick list (customers, companies, groups,
// devices, permissions, fixed choices). Also the answers of a settings form
// written back into the record it was built from. Pure builders; the lists
// come from load_form_pick_lists (action_pick_lists.h).
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/dialog.h"
#include "pages/page_table.h"

namespace vv::pages {

// What the pick-list worker brings: the customers as the server sent them,
// and the devices followed by the groups (each group carrying "_group": true).
struct FormPickLists {
  std::vector<nlohmann::json> customers;
  std::vector<nlohmann::json> entries;
};

// Which lists the fields' kinds need, hidden fields included.
struct PickListNeeds {
  bool customers = false, devices = false, groups = false;
};
PickListNeeds pick_list_needs(const ActionDescriptor& action);

// An action with a labelled field opens a form first.
bool has_visible_field(const ActionDescriptor& action);

// Walk the entries from *position: the next device, or the next group.
std::optional<nlohmann::json> next_device_entry(std::span<const nlohmann::json> entries, std::size_t& position);
std::optional<nlohmann::json> next_group_entry(std::span<const nlohmann::json> entries, std::size_t& position);

// Value: the object's "id" text; label: its text under `label_key` (empty otherwise).
kit::ChoiceOptions parse_pick_options(std::span<const nlohmann::json> objects, std::string_view label_key);
// One option per text, value and label the text.
kit::ChoiceOptions pick_options_from_strings(std::span<const std::string_view> texts);
// The trimmed company names of the customers, sorted by their lower case, one per ASCII-caseless run.
kit::ChoiceOptions company_options(std::span<const nlohmann::json> customers);

kit::DialogField new_form_field(kit::FieldKind kind, kit::ChoiceOptions options, std::string_view key,
                                std::string_view label, std::string value);

kit::Dialog open_action_form(const ActionDescriptor& action, const nlohmann::json* row,
                             std::span<const nlohmann::json> customers, std::span<const nlohmann::json> entries);

// A copy of the record with each answer stored under its field's key (taken
// whole), typed like the value it replaces.
nlohmann::json merge_form_into_record(const std::vector<kit::DialogField>& fields, const nlohmann::json& record);
// The error that keeps such a form open: a stored number answered with text or
// a fraction (an empty answer keeps the number). None when it can be saved.
std::optional<std::string> merge_form_error(const std::vector<kit::DialogField>& fields, const nlohmann::json& record);

}  // namespace vv::pages
