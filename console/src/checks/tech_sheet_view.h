#pragma once
// "Tehnični list" in the checks tab's detail pane: fetched once when first
// shown (again on "Osveži"), built into text, copied or saved as a note.
#include <windows.h>

#include <string>

#include "api/api.h"
#include "base/worker.h"
#include "checks/tool_host.h"
#include "kit/ui.h"

namespace vv::checks {

struct TechSheetState {
  Pending<api::ApiResult> fetch;
  Pending<api::ApiResult> note_save;
  std::string text;   // empty until the first successful fetch
  std::string error;
  bool requested = false;
  bool busy() const { return fetch.busy(); }
};

// The height drawn from area.y.
float draw_tech_sheet_view(kit::Ui& ui, TechSheetState& state, ToolHost& tools, const api::Client& client,
                           const std::string& device_id, HWND window, const ToolArea& area);

}  // namespace vv::checks
