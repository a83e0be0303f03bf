#pragma once
// The device tools as the checks tab sees them. The tools sit above the
// checks (they run the checks' scripts), so the tab reaches their drawers and
// workers through this seam; the device page puts the device tools' own
// implementation into every new checks-tab state, and their states live in it.
#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "base/worker.h"
#include "checks/report_tools.h"
#include "kit/ui.h"

namespace vv::checks {

// Where a tool draws: the detail pane's content from (x, y) over width.
struct ToolArea {
  float x = 0, y = 0, width = 0;
};

class ToolHost {
 public:
  virtual ~ToolHost() = default;

  // Tool row k of the tools list (0-10) when a device tool draws it: the height
  // drawn; none when no device tool draws that row.
  virtual std::optional<float> draw_tool(kit::Ui& ui, std::size_t row, const api::Client& client,
                                         const std::string& device_id, const std::string& device_label,
                                         const ToolArea& area) = 0;
  // A worker of a device tool is under way (the tab keeps frames coming).
  virtual bool busy() const = 0;

  // Starts the report worker of the quality and printer tools into the slot.
  virtual Status start_report(Pending<api::ApiResult>& slot, HWND window, const api::Client& client,
                              const std::string& device_id, ReportTool tool, bool read_on_device) = 0;
  // The device tools' reading of a server time under a key.
  virtual JsonTimeText time_text() const = 0;

  // Saves the text, as it is, as a device note through the device tools' one
  // note worker, into the slot.
  virtual void start_note(kit::Ui& ui, Pending<api::ApiResult>& slot, HWND window, const api::Client& client,
                          const std::string& device_id, std::string text) = 0;
  // Starts the technical sheet's data worker into the slot: the device
  // record and its notes as {"d", "n"}, or the record's error.
  virtual Status start_tech_sheet(Pending<api::ApiResult>& slot, HWND window, const api::Client& client,
                                  const std::string& device_id) = 0;
  // The technical sheet from that worker's message, made now.
  virtual std::string tech_sheet_text(const nlohmann::json& data) const = 0;

  // Takes a finished note save and shows its outcome as a toast.
  virtual void poll_note(kit::Ui& ui, Pending<api::ApiResult>& slot, std::string_view success_text,
                         kit::ToastKind success_kind) = 0;
};

}  // namespace vv::checks
