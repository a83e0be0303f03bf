/*
 * Turns a list of permission options into shortcut entries. group_permission_checklist decides
 * which entries exist and in what order, and permission_shortcuts then walks the options once per
 * entry to collect the values it selects. Both split names with permission_area, so an area entry
 * and its values agree on where the area ends. The height is taken from the same grouping, so it
 * follows the number of entries shown.
 */
#include "pages/permission_checklist.h"

#include <algorithm>
#include <array>

namespace vv::pages {
namespace {

struct AreaCaption {
  std::string_view area;
  std::string_view caption;
};

// The caption of each permission area on its shortcut; an area not listed shows its own text.
constexpr std::array<AreaCaption, 21> area_captions{{
    {"devices", "Naprave"},      {"files", "Datoteke"},        {"sessions", "Seje"},
    {"customers", "Stranke"},    {"users", "Uporabniki"},      {"roles", "Uporabniki"},
    {"apikeys", "Uporabniki"},   {"settings", "Nastavitve"},   {"webhooks", "Nastavitve"},
    {"backups", "Kopije"},       {"pcbackups", "Kopije"},      {"updates", "Posodobitve"},
    {"patches", "Posodobitve"},  {"monitoring", "Nadzor"},     {"scripts", "Avtomatika"},
    {"schedules", "Avtomatika"}, {"automation", "Avtomatika"}, {"service", "Servis"},
    {"tickets", "Servis"},       {"network", "Omrežje"},       {"security", "Varnost"},
}};

bool has_caption(const std::vector<ChecklistShortcut>& list, std::string_view caption) {
  return std::any_of(list.begin(), list.end(), [&](const ChecklistShortcut& e) { return e.caption == caption; });
}

}  // namespace

// A leading dot counts as no area: ".view" and "admin" both give an empty view, while
// "devices.files.view" gives "devices". The result points into value and lives no longer than that
// text.
std::string_view permission_area(std::string_view value) {
  const std::size_t dot = value.find('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return value.substr(0, dot);
}

std::string area_caption(std::string_view area) {
  for (const AreaCaption& a : area_captions)
    if (a.area == area) return std::string(a.caption);
  return std::string(area);
}

std::vector<ChecklistShortcut> group_permission_checklist(const ChoiceOptions& options) {
  std::vector<ChecklistShortcut> list;
  if (options.size() <= 5) return list;
  list.push_back({"Izberi vse", ChecklistAction::SelectAll, {}});
  list.push_back({"Počisti", ChecklistAction::Clear, {}});
  // Offered only when at least one value ends in ".view", so this entry never ends up with nothing
  // to select.
  if (std::any_of(options.begin(), options.end(), [](const auto& o) { return o.first.ends_with(".view"); }))
    list.push_back({"Priporočene", ChecklistAction::Recommended, {}});
  // Areas keep the order in which the options first name them. The views point into the option
  // values, which outlive this function.
  std::vector<std::string_view> areas;
  for (const auto& o : options) {
    const std::string_view a = permission_area(o.first);
    if (!a.empty() && std::find(areas.begin(), areas.end(), a) == areas.end()) areas.push_back(a);
  }
  if (areas.size() < 2) return list;
  for (const std::string_view p : areas) {
    std::string caption = area_caption(p);
    // The check covers the whole list, general entries included, so no caption appears twice.
    if (!has_caption(list, caption)) list.push_back({std::move(caption), ChecklistAction::Area, std::string(p)});
  }
  return list;
}

float checklist_shortcuts_height(const ChoiceOptions& options) {
  return kit::shortcut_rows_height(group_permission_checklist(options).size());
}

std::vector<kit::ChoiceShortcut> permission_shortcuts(const ChoiceOptions& options) {
  std::vector<kit::ChoiceShortcut> out;
  for (ChecklistShortcut& entry : group_permission_checklist(options)) {
    // The caption can be moved out because entry belongs to the temporary list and only its action
    // and area are read below.
    kit::ChoiceShortcut shortcut{std::move(entry.caption), {}, entry.action == ChecklistAction::Area};
    for (const auto& o : options) {
      // Clear meets none of the three conditions, so its shortcut goes out with an empty value
      // list.
      const bool in = entry.action == ChecklistAction::SelectAll ||
                      (entry.action == ChecklistAction::Recommended && o.first.ends_with(".view")) ||
                      (entry.action == ChecklistAction::Area && permission_area(o.first) == entry.area);
      if (in) shortcut.values.push_back(o.first);
    }
    out.push_back(std::move(shortcut));
  }
  return out;
}

}  // namespace vv::pages
