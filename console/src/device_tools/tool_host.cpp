/*
 * Carries out the checks tab's tool calls by handing each one to a free function of this module.
 * Drawing is chosen by row, and the drawer gets the matching state member by reference, so what it
 * keeps there lasts from one draw to the next. Reports, the tech sheet and notes work differently:
 * their answers land in a Pending slot that the caller owns, and nothing about them is stored in
 * this object.
 */
#include "device_tools/tool_host.h"

#include "checks/tool_list.h"
#include "device_tools/analysis_tools.h"
#include "device_tools/customer_printers.h"
#include "device_tools/note_save.h"
#include "device_tools/printer_repair.h"
#include "device_tools/safe_reboot_tool.h"
#include "device_tools/snapshot_tool.h"
#include "device_tools/tech_sheet_data.h"
#include "checks/run_time.h"
#include "device_tools/time_helpers.h"

namespace vv::device_tools {
namespace {

class DeviceTools final : public checks::ToolHost {
 public:
  std::optional<float> draw_tool(kit::Ui& ui, std::size_t row, const api::Client& client, const std::string& device_id,
                                 const std::string& device_label, const checks::ToolArea& area) override {
    // The row constants come from several headers, so a new tool needs its case here as well as
    // its row in the table. A row without a case gives an empty optional, which tells the caller
    // that nothing was drawn.
    switch (row) {
      case tool_rows::safe_reboot:
        return draw_safe_reboot_tool(ui, safe_reboot_, client, device_id, device_label, area.x, area.y, area.width);
      case tool_rows::compare:
        return draw_compare_tool(ui, compare_, client, device_id, device_label, area.x, area.y, area.width);
      case tool_rows::timeline:
        return draw_timeline_tool(ui, timeline_, client, device_id, area.x, area.y, area.width);
      case snapshot_tool_row:
        return draw_snapshot_tool(ui, snapshot_, client, device_id, device_label, area.x, area.y, area.width);
      case tool_rows::load_trend:
        return draw_load_trend_tool(ui, load_trend_, client, device_id, area.x, area.y, area.width);
      case checks::printer_repair_tool:
        return draw_printer_repair_tool(ui, printer_repair_, client, device_id, device_label, area.x, area.y, area.width);
      default:
        return std::nullopt;
    }
  }
  bool busy() const override {
    // Asks all six state members. Work started into a caller's slot, such as a report or a note,
    // is not counted here, so the caller has to watch those slots itself.
    return tools_busy(timeline_, load_trend_, compare_) || safe_reboot_busy(safe_reboot_) ||
           printer_repair_busy(printer_repair_) || snapshot_busy(snapshot_);
  }

  Status start_report(Pending<api::ApiResult>& slot, HWND window, const api::Client& client,
                      const std::string& device_id, checks::ReportTool tool, bool read_on_device) override {
    // Any tool other than Printers is treated as Quality; a further ReportTool value would need
    // its own branch.
    const CustomerReport kind = tool == checks::ReportTool::Printers ? CustomerReport::Printers : CustomerReport::Quality;
    // The lambda holds its own copies because it runs on a worker after this call's reference
    // parameters may be gone. It is mutable so that the id can be moved on instead of copied
    // again.
    return start_request(slot, window, [client, id = device_id, kind, read_on_device]() mutable {
      return customer_printers_thread(std::move(client), std::move(id), kind, read_on_device);
    });
  }
  checks::JsonTimeText time_text() const override { return &format_json_time; }

  Status start_tech_sheet(Pending<api::ApiResult>& slot, HWND window, const api::Client& client,
                          const std::string& device_id) override {
    return start_request(slot, window, [client, id = device_id]() mutable {
      return tech_sheet_thread(std::move(client), std::move(id));
    });
  }
  std::string tech_sheet_text(const nlohmann::json& data) const override {
    // The namespace qualifier is needed: inside the class the plain name finds this one-argument
    // member, which does not fit the call with two arguments.
    return device_tools::tech_sheet_text(data, checks::time_text());
  }

  void start_note(kit::Ui& ui, Pending<api::ApiResult>& slot, HWND window, const api::Client& client,
                  const std::string& device_id, std::string text) override {
    start_note_worker(ui, slot, window, client, device_id, std::move(text));
  }
  void poll_note(kit::Ui& ui, Pending<api::ApiResult>& slot, std::string_view success_text,
                 kit::ToastKind success_kind) override {
    poll_save_note(ui, slot, success_text, success_kind);
  }

 private:
  // The tools' states for this device, kept as long as the checks tab keeps it.
  TimelineState timeline_;
  LoadTrendState load_trend_;
  CompareState compare_;
  SafeRebootState safe_reboot_;
  PrinterRepairState printer_repair_;
  SnapshotState snapshot_;
};

}  // namespace

// The class is in an unnamed namespace, so other files can only get one through this function.
// Each call gives new, empty states, which keeps one device's tool results apart from another's.
std::unique_ptr<checks::ToolHost> make_tool_host() { return std::make_unique<DeviceTools>(); }

}  // namespace vv::device_tools
