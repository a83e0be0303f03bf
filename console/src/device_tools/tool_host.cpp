#include "device_tools/tool_host.h"

#include "device_tools/customer_printers.h"
#include "device_tools/note_save.h"
#include "device_tools/time_helpers.h"

namespace vv::device_tools {
namespace {

class DeviceTools final : public checks::ToolHost {
 public:
  std::optional<float> draw_tool(kit::Ui&, std::size_t, const api::Client&, const std::string&, const std::string&,
                                 const checks::ToolArea&) override {
    return std::nullopt;
  }
  bool busy() const override { return false; }

  Status start_report(Pending<api::ApiResult>& slot, HWND window, const api::Client& client,
                      const std::string& device_id, checks::ReportTool tool, bool read_on_device) override {
    const CustomerReport kind = tool == checks::ReportTool::Printers ? CustomerReport::Printers : CustomerReport::Quality;
    return start_request(slot, window, [client, id = device_id, kind, read_on_device]() mutable {
      return customer_printers_thread(std::move(client), std::move(id), kind, read_on_device);
    });
  }
  checks::JsonTimeText time_text() const override { return &format_json_time; }

  void start_note(kit::Ui& ui, Pending<api::ApiResult>& slot, HWND window, const api::Client& client,
                  const std::string& device_id, std::string text) override {
    start_note_worker(ui, slot, window, client, device_id, std::move(text));
  }
  void poll_note(kit::Ui& ui, Pending<api::ApiResult>& slot, std::string_view success_text) override {
    poll_save_note(ui, slot, success_text, kit::ToastKind::Info);
  }
};

}  // namespace

std::unique_ptr<checks::ToolHost> make_tool_host() { return std::make_unique<DeviceTools>(); }

}  // namespace vv::device_tools
