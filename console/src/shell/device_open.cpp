#include "shell/device_open.h"

#include "device/page_state.h"
#include "shell/device_records.h"
#include "shell/page_table.h"

namespace vv::shell {
namespace {

bool equal_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

const nlohmann::json* find_device_row(const DeviceRows& rows, std::string_view name) {
  if (rows.empty()) return nullptr;
  for (const nlohmann::json& row : rows)
    if (equal_ascii_case(device_text(row, "displayName"), name)) return &row;
  return &rows.front();
}

void open_device_page(ShellState& s, const OpenDeviceRequest& request) {
  const PageDescriptor* page = find_page("device");
  if (!page) return;
  device::DevicePageState state = device::new_device_page_state(*page);
  state.device_id = request.id;
  state.device_title = request.label;
  if (request.files) state.device_tab = device::files_tab;
  s.device_page = std::move(state);
  s.device_record.reset();
}

}  // namespace vv::shell
