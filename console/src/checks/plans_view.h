#pragma once
// The entry "Načrti pregledov" of the checks tab's detail pane: the built-in
// plans and those of check-plans.json, each run through the checks' queue.
#include <windows.h>

#include <string>

#include "api/api.h"
#include "checks/check_plans.h"
#include "checks/check_runs.h"
#include "checks/checks_tab.h"
#include "kit/ui.h"

namespace vv::checks {

// "{done}/{total}", or "{done}/{total} · Neuspešno {failed}" when a check of
// the plan failed (then drawn in the danger colour).
struct PlanProgress {
  std::string text;
  bool failed = false;
};
PlanProgress plan_progress(const CheckRuns& runs, const CheckPlan& plan);

// Sets the plan's checks to not run with no run time and runs them in plan order.
void run_plan(HWND window, CheckRuns& runs, const api::Client& client, const std::string& device_id,
              const CheckPlan& plan);

// The height drawn from area.y.
float draw_plans_view(kit::Ui& ui, ChecksTabState& state, const api::Client& client, const std::string& device_id,
                      HWND window, const ToolArea& area, bool may_run);

}  // namespace vv::checks
