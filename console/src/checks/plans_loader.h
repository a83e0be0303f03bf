#pragma once
// The worker that reads check-plans.json from the data folder.
#include <windows.h>

#include <string>
#include <vector>

#include "base/result.h"
#include "base/worker.h"
#include "checks/check_plans.h"

namespace vv::checks {

// The plans of the file (none when it does not exist), or the one error text.
using PlansLoad = Result<std::vector<CheckPlan>>;

// Reads the file at the path: what the worker sends.
PlansLoad load_plans_file(const std::wstring& path);

// Worker body: reads data folder\check-plans.json, sends the outcome and wakes
// the window, errors included.
void load_plans_thread(Answer<PlansLoad> answer);

// Starts the worker on a new unnamed thread into the empty slot.
Status start_load_plans(Pending<PlansLoad>& slot, HWND window);

}  // namespace vv::checks
