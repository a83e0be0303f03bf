#pragma once
// Opening the page of one device in the table-page slot, and the device-list
// row the test runner opens by name.
#include <string_view>

#include "shell/shell_state.h"

namespace vv::shell {

// The row whose "displayName" equals the name without regard to ASCII case;
// else the first row; none when the list is empty.
const nlohmann::json* find_device_row(const DeviceRows& rows, std::string_view name);

// The device page for the device in the table-page slot, the old record
// forgotten and the device's record fetched. Nothing happens while the page
// table has no device page.
void open_device_page(ShellState& s, const OpenDeviceRequest& request);

}  // namespace vv::shell
