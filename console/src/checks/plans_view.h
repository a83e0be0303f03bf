#pragma once
// The view "Načrti pregledov" in the checks tab's detail pane: the built-in
// plans and those of check-plans.json, each run as one queue of checks.
#include <windows.h>

#include <string>

#include "api/api.h"
#include "checks/checks_tab.h"
#include "kit/ui.h"

namespace vv::checks {

// The height drawn from area.y.
float draw_plans_view(kit::Ui& ui, ChecksTabState& state, const api::Client& client, const std::string& device_id,
                      HWND window, const ToolArea& area, bool may_run);

// "{done}/{total}", or "{done}/{total} · Neuspešno {failed}" with failed > 0.
struct PlanProgress {
  std::size_t done = 0, total = 0, failed = 0;
};
PlanProgress plan_progress(const CheckPlan& plan, const CheckRuns& runs);

}  // namespace vv::checks
