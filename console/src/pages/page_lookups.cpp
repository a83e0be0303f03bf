// Look-ups over the page table: which page a sidebar label opens, short button
// captions, column layouts, role captions, permitted menu items and the
// options of a fixed choice.
#include <algorithm>

#include "base/panic.h"
#include "pages/page_layout.h"
#include "pages/page_table.h"

namespace vv::pages {
namespace {

// These two sidebar entries open the settings page on another tab.
std::optional<std::size_t> settings_tab_of(std::string_view label) {
  // Both indices are valid as long as the page "settings" has at least three tabs, which a
  // static_assert in page_table.cpp checks at build time.
  if (label == "Obvestila po e-pošti") return 1;
  if (label == "Avtomatizacija") return 2;  // the first of the two "Obvestila in opravila"
  return std::nullopt;
}

}  // namespace

const PageDescriptor* find_page(std::string_view id) {
  for (const PageDescriptor& p : page_table)
    if (p.id == id) return &p;
  return nullptr;
}

// The insights and access pages lie outside page_table and their kinds occur in no table page, so
// asking for either kind gives nullptr.
const PageDescriptor* find_page(PageKind kind) {
  for (const PageDescriptor& p : page_table)
    if (p.kind == kind) return &p;
  return nullptr;
}

const PageDescriptor& settings_page() {
  // The build checks a page with the id "settings", while this search goes by kind; the assertion
  // covers a table where the two have come apart.
  const PageDescriptor* page = find_page(PageKind::Settings);
  VV_ASSERT(page != nullptr, "settings page");
  return *page;
}

std::optional<PageChoice> page_for_nav_label(std::string_view label) {
  // Fixed labels are tested before the titles, so they win over a table page whose title is the
  // same text.
  if (label == "Uporabniki") return PageChoice{&build_access_page(), 0};
  if (label == "Varnost in vloge") return PageChoice{&build_access_page(), 1};
  if (const auto tab = settings_tab_of(label)) return PageChoice{&settings_page(), *tab};
  for (const PageDescriptor& p : page_table)
    if (p.title == label) return PageChoice{&p, 0};
  if (insights_page.title == label) return PageChoice{&insights_page, 0};
  return std::nullopt;
}

bool page_matches_nav_entry(const PageDescriptor& page, std::size_t nav_index) {
  if (nav_index >= nav_table.size()) return false;
  const std::string_view label = nav_table[nav_index].label;
  return page.title == (settings_tab_of(label) ? std::string_view("Nastavitve") : label);
}

std::string short_action_caption(std::string_view label) {
  static constexpr std::string_view ellipsis = "\xE2\x80\xA6";  // U+2026
  // Blanks go after the ellipsis because they stand before it: "Uredi …" becomes "Uredi " and then
  // "Uredi". The exceptions are compared with this shortened text, yet a match returns the label
  // untouched, so "Uvozi …" keeps its ellipsis.
  std::string_view text = label;
  while (text.ends_with(ellipsis)) text.remove_suffix(ellipsis.size());
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  const bool whole = std::find(short_caption_exceptions.begin(), short_caption_exceptions.end(), text) !=
                     short_caption_exceptions.end();
  return std::string(whole ? label : text);
}

std::vector<kit::ColumnSpec> tab_column_layout(const PageDescriptor& page, std::size_t tab) {
  std::vector<kit::ColumnSpec> out;
  if (tab >= page.tabs.size()) return out;
  const TabDescriptor& t = page.tabs[tab];
  // The access page shows the users and roles lists, whose presets are kept under "roles/".
  const std::string_view owner = page.kind == PageKind::Access ? std::string_view("roles") : page.id;
  std::string key;
  key.reserve(owner.size() + 1 + t.title.size());
  key.append(owner).append("/").append(t.title);
  // Tabs sharing a title take the presets of their key in tab order.
  std::size_t occurrence = 0;
  for (std::size_t i = 0; i < tab; ++i)
    if (page.tabs[i].title == t.title) ++occurrence;
  const ColumnPreset* preset = nullptr;
  std::size_t seen = 0;
  for (const ColumnPreset& p : column_presets) {
    if (p.key != key) continue;
    // The first tab of a title takes the first preset of its key with the right column count; a
    // later one takes the preset at its own position among those of the key. For the second
    // "Obvestila in opravila" tab, occurrence is 1: webhooks_preset is passed while seen is 0,
    // then schedules_preset matches.
    if (occurrence == 0 ? p.columns.size() == t.columns.size() : seen == occurrence) {
      preset = &p;
      break;
    }
    ++seen;
  }
  // The loop below indexes the preset by the tab's column number, so a preset of another length
  // must be dropped here, above all one chosen by position alone.
  if (preset && preset->columns.size() != t.columns.size()) preset = nullptr;
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    if (!preset) {
      out.push_back({t.columns[i].caption, 1, 0, 60});
      continue;
    }
    const PresetColumn& c = preset->columns[i];
    // A fixed column has weight 0 and its width as its minimum too; a flexible one gets at least
    // 40, even where the preset gives no minimum.
    if (c.width > 0) out.push_back({c.title, 0, c.width, c.width});
    else out.push_back({c.title, c.weight, 0, std::max(c.min_width, 40.0f)});
  }
  return out;
}

// An unknown role returns the argument's own view, so the result is valid only while the caller's
// text lives.
std::string_view role_caption(std::string_view role) {
  for (const RoleCaption& r : role_captions)
    if (r.role == role) return r.caption;
  return role;
}

std::optional<std::string> next_role_caption(const nlohmann::json& roles, std::size_t& position) {
  if (!roles.is_array()) return std::nullopt;
  while (position < roles.size()) {
    const nlohmann::json& item = roles[position++];
    // Copied into a string because the caption may be a view into the JSON text.
    if (item.is_string()) return std::string(role_caption(item.get_ref<const std::string&>()));
  }
  return std::nullopt;
}

// The id counts from the start of the whole list, not among the permitted items: if the first two
// actions are refused, the third still gets id 3. This way id - 1 indexes the same span again.
std::optional<PermittedItem> next_permitted_action(std::span<const ActionDescriptor> actions,
                                                   const nlohmann::json& user, std::size_t& position) {
  while (position < actions.size()) {
    const ActionDescriptor& a = actions[position++];
    if (a.label == "SEP") return PermittedItem{"", 0};
    if (action_permitted(a, user))
      return PermittedItem{a.label, static_cast<std::uint32_t>(position)};
  }
  return std::nullopt;
}

std::optional<PickOption> next_pick_option(std::string_view options, std::size_t& position) {
  while (position <= options.size()) {
    const std::size_t bar = options.find('|', position);
    const std::size_t end = bar == std::string_view::npos ? options.size() : bar;
    const std::string_view piece = options.substr(position, end - position);
    // After the last piece this is size() + 1, which ends the loop on the next call. For "a=1|b=2"
    // the position goes 0, 4, 8.
    position = end + 1;
    // Only the first "=" splits, so a label may contain more of them.
    const std::size_t eq = piece.find('=');
    if (eq != std::string_view::npos) return PickOption{piece.substr(0, eq), piece.substr(eq + 1)};
  }
  return std::nullopt;
}

}  // namespace vv::pages
