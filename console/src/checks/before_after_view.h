#pragma once
// The tool "Pred in po posegu" in the checks tab's detail pane: the state of
// all checks saved before an intervention, the same checks run again after
// it, and what was fixed, what remains and what is new.
#include <windows.h>

#include <string>

#include "api/api.h"
#include "checks/checks_tab.h"
#include "kit/ui.h"

namespace vv::checks {

// The height drawn from area.y.
float draw_before_after_view(kit::Ui& ui, ChecksTabState& state, const api::Client& client,
                             const std::string& device_id, const std::string& device_label, HWND window,
                             const ToolArea& area, bool may_run);

}  // namespace vv::checks
