#pragma once
// Opening the page of one device in the table-page slot with the fetch of its
// record, the record taken when it arrives, and the device-list row the test
// runner opens by name.
#include <string_view>

#include "kit/ui.h"
#include "shell/shell_state.h"

namespace vv::shell {

// The row whose "displayName" equals the name without regard to ASCII case;
// else the first row; none when the list is empty.
const nlohmann::json* find_device_row(const fleet::DeviceRows& rows, std::string_view name);

// The device page for the device in the table-page slot, on the tab last
// chosen ("device_tab.txt") or the files tab when asked; the old record is
// forgotten and the device's record fetched into `device_details_reply`,
// replacing a fetch still under way. Nothing happens while the page table has
// no device page.
void open_device_page(ShellState& s, const fleet::OpenDeviceRequest& request);

// The open device's record fetched again after a change; the old record
// stays shown until the new one is in, and the edit forms wait for it
// (`record_refreshing`). Nothing without an open device.
void refresh_device_record(ShellState& s);

// The device record once its reply is in: kept for the device page, whose
// title follows the record's display name, or the error toast
// "Podrobnosti naprave: …".
void take_device_record(ShellState& s, kit::Ui& ui);

// The tab a device page opens on: the caption stored in "device_tab.txt"
// when it names a device tab exactly, else the first.
std::size_t remembered_device_tab(const std::optional<std::string>& stored);

}  // namespace vv::shell
