#pragma once
// What the sidebar, the presets, the shortcuts and the test runner know about
// the navigation table: sections, presets, permissions, positions by label and
// the width rule. Pure logic over the constant tables.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "pages/page_table.h"

namespace vv::pages {

// The sidebar's sections in drawing order; also the sections of the preset "all".
inline constexpr std::array<std::string_view, 8> nav_sections{
    "POMOČ NA DALJAVO", "STRANKE", "STANJE", "VARNOST IN KOPIJE",
    "PROGRAMI IN ORODJA", "OMREŽJE", "NASTAVITVE", "NAMESTITEV IN IZDAJE"};

struct ViewPreset {
  std::string_view id;
  std::string_view caption;
  std::string_view start;  // sidebar label of the start page
  std::span<const std::string_view> sections;
};
extern const std::array<ViewPreset, 3> view_presets;  // basic, monitor, all

// Sidebar positions of Ctrl+1 … Ctrl+9.
inline constexpr std::array<std::size_t, 9> ctrl_digit_pages{0, 1, 2, 3, 5, 8, 10, 11, 33};

// The mirroring receiver's entry, shown only while the server offers it.
inline constexpr std::string_view receiver_label = "Ravik";

// Empty permission, or one the user holds.
bool entry_permitted(const NavEntry& entry, const nlohmann::json& user);

// First entry with the label that is not "Ravik" and that the user may open.
std::optional<std::size_t> find_permitted_nav_entry(std::span<const NavEntry> entries, std::string_view label,
                                                    const nlohmann::json& user);
std::optional<std::size_t> find_permitted_nav_entry(std::span<const NavEntry> entries, std::string_view label,
                                                    const api::Client& client);
// First entry with the label, without a permission check.
std::optional<std::size_t> nav_position(std::span<const NavEntry> entries, std::string_view label);
std::optional<std::size_t> label_position(std::span<const std::string> labels, std::string_view label);

// The first record of a list whose name equals the text.
template <class Named>
const Named* find_by_name(std::span<const Named> records, std::string_view name) {
  for (const Named& r : records)
    if (r.name == name) return &r;
  return nullptr;
}

// Sidebar width: the setting clamped to [208, M], M = min(max(W - 650, 208), 360).
inline constexpr float sidebar_min_width = 208;
float sidebar_max_width(float window_width);
float sidebar_width(float setting, float window_width);

// A click on a section header: removed when folded, appended otherwise.
void toggle_section(std::vector<std::string>& folded, std::string_view section);
// Every copy of the section removed.
void unfold_section(std::vector<std::string>& folded, std::string_view section);
// The sections a preset does not show, in sidebar order.
std::vector<std::string> preset_folded_sections(const ViewPreset& preset);
// A preset is offered when its start page is permitted, or is "Poveži".
bool preset_enabled(const ViewPreset& preset, const nlohmann::json& user);

// The test walk: every position whose label is the title of a page of the page table.
std::vector<std::size_t> walk_positions();

}  // namespace vv::pages
