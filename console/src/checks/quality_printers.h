#pragma once
// The tools "Kakovost povezave" and "Popis tiskalnikov" of the checks tab.
#include <windows.h>

#include <string>

#include "api/api.h"
#include "checks/report_tools.h"
#include "checks/tool_host.h"
#include "gfx/geometry.h"
#include "kit/ui.h"

namespace vv::checks {

// Takes the tool's reply, draws it into the pane's content area and starts its
// reads (the first time it is shown for a device at once); the height drawn.
float draw_quality_and_printers(ReportToolState& state, kit::Ui& ui, const api::Client& client,
                                const std::string& device_id, HWND window, const ToolArea& area, ReportTool tool,
                                ToolHost& host);

}  // namespace vv::checks
