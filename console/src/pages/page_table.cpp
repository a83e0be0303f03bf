// Assembles the page table and its companion records at compile time from the
// data files, and checks what the compiler can: the counts, the methods, the
// permission names, unique page ids and well-formed fixed choices.
#include <algorithm>
#include <array>

#include "pages/page_table.h"
#include "pages/page_table_captions.h"
#include "pages/page_table_fleet.h"
#include "pages/page_table_loose.h"
#include "pages/page_table_people.h"
#include "pages/page_table_system.h"

namespace vv::pages {
namespace {

using namespace table_data;

template <class T, std::size_t... N>
constexpr auto join(const T (&... parts)[N]) {
  std::array<T, (N + ...)> out{};
  std::size_t i = 0;
  ((std::copy(std::begin(parts), std::end(parts), out.begin() + static_cast<std::ptrdiff_t>(i)), i += N), ...);
  return out;
}

constexpr auto pages = join(fleet_pages, people_pages, system_pages);
static_assert(pages.size() == 31);
static_assert(std::size(presets) == 20);
static_assert(std::size(roles) == 7);

// The access page: the users' list with their row and page actions and the
// offboarding, then the roles and the API keys.
constexpr ActionDescriptor offboard[] = {offboard_action};
constexpr auto access_user_actions = join(users_row_actions, users_actions, offboard);
constexpr TabDescriptor access_tabs[] = {
    {users_tabs[0].title, users_tabs[0].endpoint, users_tabs[0].columns, access_user_actions},
    roles_tabs[0],
    roles_tabs[1],
};
constexpr ActionDescriptor access_actions[] = {approvals_action};
constexpr PageDescriptor access = {
    "access", PageKind::Access, "Uporabniki, vloge in API ključi",
    "Tehniki in skrbniki z dostopom do konzole, njihove vloge (kaj smejo) in API ključi za integracije.",
    access_tabs, access_actions};

// ---- compile-time checks ----
constexpr bool known_permission(std::string_view name) {
  return name.empty() || std::find(permissions.begin(), permissions.end(), name) != permissions.end();
}
constexpr bool known_method(std::string_view m) { return m == "GET" || m == "POST" || m == "PUT" || m == "DELETE"; }
// Every piece of a fixed choice has its "=".
constexpr bool well_formed_kind(std::string_view kind) {
  if (!kind.starts_with("pick:")) return true;
  std::string_view rest = kind.substr(5);
  while (true) {
    const std::size_t bar = rest.find('|');
    if (rest.substr(0, bar).find('=') == std::string_view::npos) return false;
    if (bar == std::string_view::npos) return true;
    rest = rest.substr(bar + 1);
  }
}
constexpr bool action_ok(const ActionDescriptor& a) {
  if (!known_method(a.method) || !known_permission(a.permission)) return false;
  for (const FieldDescriptor& f : a.fields)
    if (f.key.empty() || f.kind.empty() || !well_formed_kind(f.kind)) return false;
  return a.label == "SEP" || !a.path.empty();
}
constexpr bool actions_ok(std::span<const ActionDescriptor> actions) {
  return std::all_of(actions.begin(), actions.end(), action_ok);
}
constexpr bool page_ok(const PageDescriptor& p) {
  if (p.id.empty() || p.title.empty() || !actions_ok(p.actions)) return false;
  for (const TabDescriptor& t : p.tabs)
    if (t.title.empty() || t.endpoint.empty() || !actions_ok(t.row_actions)) return false;
  return true;
}
constexpr bool table_ok() {
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (!page_ok(pages[i])) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (pages[i].id == pages[j].id) return false;
  }
  return page_ok(insights) && page_ok(access) && action_ok(contact_action) && action_ok(wake) &&
         actions_ok(device_menu) && actions_ok(device_edit);
}
static_assert(table_ok());

// Each page has a kind of its own, so a page line copied with its kind left
// unchanged cannot take another page's rules.
constexpr bool kinds_unique() {
  std::array<PageKind, pages.size() + 2> kinds{};
  for (std::size_t i = 0; i < pages.size(); ++i) kinds[i] = pages[i].kind;
  kinds[pages.size()] = insights.kind;
  kinds[pages.size() + 1] = access.kind;
  for (std::size_t i = 0; i < kinds.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (kinds[i] == kinds[j]) return false;
  return true;
}
static_assert(kinds_unique());

constexpr bool has_page(std::string_view id, std::size_t min_tabs) {
  return std::any_of(pages.begin(), pages.end(),
                     [&](const PageDescriptor& p) { return p.id == id && p.tabs.size() >= min_tabs; });
}
// The look-ups rely on these pages.
static_assert(has_page("settings", 3) && has_page("users", 1) && has_page("roles", 2) && has_page("device", 7));

}  // namespace

constinit const std::span<const PageDescriptor> page_table = pages;
constinit const PageDescriptor insights_page = insights;
constinit const ActionDescriptor access_page_action = approvals_action;
constinit const std::span<const ActionDescriptor> device_menu_actions = device_menu;
constinit const std::span<const ActionDescriptor> device_edit_actions = device_edit;
constinit const ActionDescriptor add_contact_action = contact_action;
constinit const ActionDescriptor wake_action = wake;
constinit const std::span<const ColumnPreset> column_presets = presets;
constinit const std::span<const RoleCaption> role_captions = roles;
constinit const std::span<const std::string_view> permission_names = permissions;
constinit const std::span<const std::string_view> short_caption_exceptions = caption_exceptions;

const PageDescriptor& build_access_page() { return access; }

}  // namespace vv::pages
