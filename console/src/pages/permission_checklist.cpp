#include "pages/permission_checklist.h"

#include <algorithm>
#include <array>

namespace vv::pages {
namespace {

struct Section {
  std::string_view prefix;
  std::string_view caption;
};

// The caption of each permission area on its shortcut; an area not listed shows its own text.
constexpr std::array<Section, 21> sections{{
    {"devices", "Naprave"},      {"files", "Datoteke"},        {"sessions", "Seje"},
    {"customers", "Stranke"},    {"users", "Uporabniki"},      {"roles", "Uporabniki"},
    {"apikeys", "Uporabniki"},   {"settings", "Nastavitve"},   {"webhooks", "Nastavitve"},
    {"backups", "Kopije"},       {"pcbackups", "Kopije"},      {"updates", "Posodobitve"},
    {"patches", "Posodobitve"},  {"monitoring", "Nadzor"},     {"scripts", "Avtomatika"},
    {"schedules", "Avtomatika"}, {"automation", "Avtomatika"}, {"service", "Servis"},
    {"tickets", "Servis"},       {"network", "Omrežje"},       {"security", "Varnost"},
}};

bool has_caption(const std::vector<ChecklistEntry>& list, std::string_view caption) {
  return std::any_of(list.begin(), list.end(), [&](const ChecklistEntry& e) { return e.caption == caption; });
}

}  // namespace

std::string_view permission_prefix(std::string_view value) {
  const std::size_t dot = value.find('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return value.substr(0, dot);
}

std::string section_caption(std::string_view prefix) {
  for (const Section& s : sections)
    if (s.prefix == prefix) return std::string(s.caption);
  return std::string(prefix);
}

std::vector<ChecklistEntry> group_permission_checklist(const ChoiceOptions& options) {
  std::vector<ChecklistEntry> list;
  if (options.size() <= 5) return list;
  list.push_back({"Izberi vse", ChecklistAction::SelectAll, {}});
  list.push_back({"Počisti", ChecklistAction::Clear, {}});
  if (std::any_of(options.begin(), options.end(), [](const auto& o) { return o.first.ends_with(".view"); }))
    list.push_back({"Priporočene", ChecklistAction::Recommended, {}});
  std::vector<std::string_view> prefixes;
  for (const auto& o : options) {
    const std::string_view p = permission_prefix(o.first);
    if (!p.empty() && std::find(prefixes.begin(), prefixes.end(), p) == prefixes.end()) prefixes.push_back(p);
  }
  if (prefixes.size() < 2) return list;
  for (const std::string_view p : prefixes) {
    std::string caption = section_caption(p);
    if (!has_caption(list, caption)) list.push_back({std::move(caption), ChecklistAction::Group, std::string(p)});
  }
  return list;
}

float permission_checklist_height(const ChoiceOptions& options) {
  return kit::shortcut_rows_height(group_permission_checklist(options).size());
}

std::vector<kit::ChoiceShortcut> permission_shortcuts(const ChoiceOptions& options) {
  std::vector<kit::ChoiceShortcut> out;
  for (ChecklistEntry& entry : group_permission_checklist(options)) {
    kit::ChoiceShortcut shortcut{std::move(entry.caption), {}, entry.action == ChecklistAction::Group};
    for (const auto& o : options) {
      const bool in = entry.action == ChecklistAction::SelectAll ||
                      (entry.action == ChecklistAction::Recommended && o.first.ends_with(".view")) ||
                      (entry.action == ChecklistAction::Group && permission_prefix(o.first) == entry.prefix);
      if (in) shortcut.values.push_back(o.first);
    }
    out.push_back(std::move(shortcut));
  }
  return out;
}

}  // namespace vv::pages
