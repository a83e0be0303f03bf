#pragma once
// The start page of the main window from the settings. Pure logic.
#include <string>

#include "settings/settings.h"

namespace vv::shell {

// "workspace" absent: "Poveži"; a preset: its start label; "custom:" and the
// folded name of a saved view: that view's start ("Poveži" when it has none).
std::string start_label(const settings::Settings& settings);

}  // namespace vv::shell
