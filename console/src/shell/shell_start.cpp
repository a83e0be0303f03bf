/*
 * Turns the stored workspace identifier into a sidebar label, and a label into a position in
 * nav_table unless a test page decides it.
 */
#include "shell/shell_start.h"

#include "pages/nav_rules.h"
#include "shell/saved_views.h"

namespace vv::shell {

std::string start_label(const settings::Settings& settings) {
  if (!settings.workspace) return "Poveži";
  const std::string& w = *settings.workspace;
  if (w == "basic") return "Poveži";
  if (w == "monitor") return "Pregled";
  if (w == "all") return "Naprave";
  // Identifiers are rebuilt from the names to compare them; one that matches no view ends at the
  // default below.
  for (const settings::SavedWorkspace& view : settings.saved_workspaces) {
    if (view_id(view.name) == w) return view.start.empty() ? "Poveži" : view.start;
  }
  return "Poveži";
}

std::size_t start_position(const std::optional<std::string>& test_page, std::string_view start_label,
                           const nlohmann::json& user) {
  if (test_page)
    if (const auto at = pages::nav_position(pages::nav_table, *test_page)) return *at;
  return pages::find_permitted_nav_entry(pages::nav_table, start_label, user).value_or(0);
}

}  // namespace vv::shell
