#include "shell/shell_start.h"

#include "shell/value_text.h"

namespace vv::shell {

std::string start_label(const settings::Settings& settings) {
  if (!settings.workspace) return "Poveži";
  const std::string& w = *settings.workspace;
  if (w == "basic") return "Poveži";
  if (w == "monitor") return "Pregled";
  if (w == "all") return "Naprave";
  for (const settings::SavedWorkspace& view : settings.saved_workspaces) {
    if ("custom:" + fold_for_search(view.name) == w) return view.start.empty() ? "Poveži" : view.start;
  }
  return "Poveži";
}

}  // namespace vv::shell
