#pragma once
// Shortcuts above a long list of permission check boxes: select all, clear,
// the recommended read rights, and one entry per area of the permission
// names ("devices.view" belongs to the area "devices"); areas that share a
// caption ("users", "roles", "apikeys": "Uporabniki") get one entry, which acts
// on the first of them alone. Free of the system.
// A page puts them on its multi-choice field: field.shortcuts = permission_shortcuts(field.options).
#include <string>
#include <string_view>
#include <vector>

#include "kit/dialog.h"

namespace vv::pages {

enum class ChecklistAction { SelectAll, Clear, Recommended, Group };

struct ChecklistEntry {
  std::string caption;
  ChecklistAction action = ChecklistAction::SelectAll;
  std::string prefix;  // only for Group
};

using ChoiceOptions = kit::ChoiceOptions;  // (value, label)

// The part of a permission name before its first "."; empty when it has none.
std::string_view permission_prefix(std::string_view value);
// The administration section a prefix belongs to; the prefix itself when unknown.
std::string section_caption(std::string_view prefix);

// Empty for five options or fewer.
std::vector<ChecklistEntry> group_permission_checklist(const ChoiceOptions& options);
// Height in DIPs of the shortcut rows: four entries to a row of 32.
float permission_checklist_height(const ChoiceOptions& options);
// The same entries as the toolkit's plain shortcuts, each with the values it selects.
std::vector<kit::ChoiceShortcut> permission_shortcuts(const ChoiceOptions& options);

}  // namespace vv::pages
