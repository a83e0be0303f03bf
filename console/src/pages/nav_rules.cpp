/*
 * Answers lookups over the navigation table: which entry a label means and whether the user may
 * open it, how wide the sidebar may be, and which sections are folded. Entries, sections and
 * presets are matched by their displayed text, so renaming a label or section touches every table
 * that repeats it. The functions keep no state; the folded list belongs to the caller and is
 * changed in place.
 */
#include "pages/nav_rules.h"

#include "records/user.h"

#include <algorithm>

namespace vv::pages {
namespace {

constexpr std::array<std::string_view, 2> basic_sections{"POMOČ NA DALJAVO", "STRANKE"};
constexpr std::array<std::string_view, 3> monitor_sections{"STANJE", "OMREŽJE", "VARNOST IN KOPIJE"};

}  // namespace

// The spans point at arrays of static lifetime, which is what keeps them valid.
const std::array<ViewPreset, 3> view_presets{{
    {"basic", "Osnove", "Poveži", basic_sections},
    {"monitor", "Nadzor", "Pregled", monitor_sections},
    {"all", "Vse", "Naprave", nav_sections},
}};

bool entry_permitted(const NavEntry& entry, const nlohmann::json& user) {
  return entry.permission.empty() || records::has_permission(user, entry.permission);
}

std::optional<std::size_t> find_permitted_nav_entry(std::span<const NavEntry> entries, std::string_view label,
                                                    const nlohmann::json& user) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const NavEntry& e = entries[i];
    // "Ravik" has an empty permission in the table, so the permission test alone would let it
    // through.
    if (e.label == label && e.label != receiver_label && entry_permitted(e, user)) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> find_permitted_nav_entry(std::span<const NavEntry> entries, std::string_view label,
                                                    const api::Client& client) {
  return find_permitted_nav_entry(entries, label, api::current_user(client));
}

std::optional<std::size_t> nav_position(std::span<const NavEntry> entries, std::string_view label) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].label == label) return i;
  return std::nullopt;
}

std::optional<std::size_t> label_position(std::span<const std::string> labels, std::string_view label) {
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (labels[i] == label) return i;
  return std::nullopt;
}

float sidebar_max_width(float window_width) {
  // A window of 800 gives 208, one of 1000 gives 350 and one of 1200 gives 360.
  return std::min(std::max(window_width - 650.0f, sidebar_min_width), 360.0f);
}

float sidebar_width(float setting, float window_width) {
  // A NaN from a hand-edited file reads as the narrowest width.
  if (!(setting >= sidebar_min_width)) return sidebar_min_width;
  return std::min(setting, sidebar_max_width(window_width));
}

void toggle_section(std::vector<std::string>& folded, std::string_view section) {
  // Unfolding removes all copies, so one click is enough even when the list holds a section twice.
  if (std::find(folded.begin(), folded.end(), section) != folded.end()) unfold_section(folded, section);
  else folded.emplace_back(section);
}

void unfold_section(std::vector<std::string>& folded, std::string_view section) {
  // `section` must not view a string inside `folded`, since erasing moves those strings.
  std::erase_if(folded, [&](const std::string& s) { return s == section; });
}

std::vector<std::string> preset_folded_sections(const ViewPreset& preset) {
  std::vector<std::string> out;
  // "basic" shows two of the eight sections and so folds six; "all" folds none.
  for (std::string_view s : nav_sections)
    if (std::find(preset.sections.begin(), preset.sections.end(), s) == preset.sections.end()) out.emplace_back(s);
  return out;
}

bool preset_enabled(const ViewPreset& preset, const nlohmann::json& user) {
  // "Naprave" and "Pregled" both need "devices.view", so a user without it is left with "basic".
  return preset.start == "Poveži" || find_permitted_nav_entry(nav_table, preset.start, user).has_value();
}

std::vector<std::size_t> walk_positions() {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < nav_table.size(); ++i) {
    const std::string_view label = nav_table[i].label;
    if (std::any_of(page_table.begin(), page_table.end(), [&](const PageDescriptor& p) { return p.title == label; }))
      out.push_back(i);
  }
  return out;
}

}  // namespace vv::pages
