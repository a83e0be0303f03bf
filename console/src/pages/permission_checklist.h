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

enum class ChecklistAction { SelectAll, Clear, Recommended, Area };

struct ChecklistShortcut {
  std::string caption;
  ChecklistAction action = ChecklistAction::SelectAll;
  std::string area;  // only for Area
};

using ChoiceOptions = kit::ChoiceOptions;  // (value, label)

// The area of a permission name: its part before the first "."; empty when it has none.
std::string_view permission_area(std::string_view value);
// The caption of an area's shortcut; the area itself when it has none of its own.
std::string area_caption(std::string_view area);

// Empty for five options or fewer.
std::vector<ChecklistShortcut> group_permission_checklist(const ChoiceOptions& options);
// Height in DIPs of the shortcut rows: four entries to a row of 32.
float checklist_shortcuts_height(const ChoiceOptions& options);
// The same entries as the toolkit's plain shortcuts, each with the values it selects.
std::vector<kit::ChoiceShortcut> permission_shortcuts(const ChoiceOptions& options);

}  // namespace vv::pages
