#pragma once
// The administration pages as data: the page table, the sidebar, the action
// records outside the table, column presets, role captions and the permission
// names, with the small look-ups that work on them. Constant records that a
// reader can check line by line; the data files are page_table_*.h.
//
// Sections: record names; tables; page look-ups; captions and layouts; menus.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "device/action_records.h"
#include "kit/table_layout.h"

namespace vv::pages {

// ---- record names (the records live below the device page, which uses them too) ----
using PageDescriptor = device::PageDescriptor;
using PageKind = device::PageKind;
using TabDescriptor = device::TabDescriptor;
using ColumnDescriptor = device::ColumnDescriptor;
using ActionDescriptor = device::ActionDescriptor;
using FieldDescriptor = device::FieldDescriptor;
using action_flags = device::action_flags;

// One sidebar entry.
struct NavEntry {
  std::string_view label;       // also the key the shell dispatches on
  char32_t icon = 0;            // a glyph of the icon font
  std::string_view permission;  // empty: always shown
  std::string_view section;     // header, in capitals
};

// One column of a preset: width above 0 makes a fixed column, else a flexible one.
struct PresetColumn {
  std::string_view title;
  float width = 0;
  float weight = 0;
  float min_width = 0;
};
struct ColumnPreset {
  std::string_view key;  // "{page id}/{tab title}"
  std::span<const PresetColumn> columns;
};

struct RoleCaption {
  std::string_view role;
  std::string_view caption;
};

// ---- tables ----
extern const std::span<const PageDescriptor> page_table;  // 31 pages
extern const std::span<const NavEntry> nav_table;         // 37 entries
extern const PageDescriptor insights_page;                // outside the page table
extern const ActionDescriptor access_page_action;
extern const std::span<const ActionDescriptor> device_menu_actions;  // chosen by id 1 to 4
extern const std::span<const ActionDescriptor> device_edit_actions;  // "Uredi …", "Napredno …"
extern const ActionDescriptor add_contact_action;
extern const ActionDescriptor wake_action;
extern const std::span<const ColumnPreset> column_presets;  // 20
extern const std::span<const RoleCaption> role_captions;    // 7
extern const std::span<const std::string_view> permission_names;           // 58, in check-list order
extern const std::span<const std::string_view> short_caption_exceptions;   // 23 labels kept whole

// ---- page look-ups ----
struct PageChoice {
  const PageDescriptor* page = nullptr;
  std::size_t tab = 0;
};
// The page a sidebar label opens and its first tab; none: the placeholder page.
std::optional<PageChoice> page_for_nav_label(std::string_view label);
// The page's title equals the entry's label; "Obvestila po e-pošti" and
// "Avtomatizacija" match the title "Nastavitve". False for an index past the table.
bool page_matches_nav_entry(const PageDescriptor& page, std::size_t nav_index);
const PageDescriptor* find_page(std::string_view id);
const PageDescriptor* find_page(PageKind kind);
const PageDescriptor& settings_page();
// Users, roles and API keys in one page, built once from the pages "users" and "roles".
const PageDescriptor& build_access_page();

// ---- captions and layouts ----
// The caption of a button in the flat action bar: "Uredi …" → "Uredi".
std::string short_action_caption(std::string_view label);
// The columns of a tab's list: its preset, or one flexible column per tab column.
std::vector<kit::ColumnSpec> tab_column_layout(const PageDescriptor& page, std::size_t tab);
// The caption of a role name, or the name itself.
std::string_view role_caption(std::string_view role);
// Walks a JSON array of role names from *position: the next text's caption;
// other elements are skipped. None at the end.
std::optional<std::string> next_role_caption(const nlohmann::json& roles, std::size_t& position);

// ---- menus and field kinds ----
struct PermittedItem {
  std::string_view label;  // empty for a separator
  std::uint32_t id = 0;    // position + 1; 0 for a separator
};
// Walks actions from *position: the next action the user may run (empty
// permission, or a text of "permissions" equal to it); "SEP" gives a separator.
std::optional<PermittedItem> next_permitted_action(std::span<const ActionDescriptor> actions,
                                                   const nlohmann::json& user, std::size_t& position);

// One option of a "pick:" kind: value before the first "=", label after it.
struct PickOption {
  std::string_view value;
  std::string_view label;
};
// Walks the text after "pick:" from *position; pieces without "=" are skipped.
std::optional<PickOption> next_pick_option(std::string_view options, std::size_t& position);

}  // namespace vv::pages
