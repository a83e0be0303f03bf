#pragma once
// The KX_TEST_CONNECT hook: once per main window, when the loaded device list
// has the named computer (its host name, or "*" for the first row) on line,
// connect to it as the device list's "Poveži" would, and open the session
// window with the reply.
#include <optional>
#include <string>

#include "kit/ui.h"
#include "shell/device_list.h"
#include "shell/reply_slot.h"
#include "settings/settings.h"

namespace vv::shell {

struct TestConnect {
  std::optional<std::string> host;  // none: the hook is off
  bool spent = false;
  ApiSlot reply;
  std::string device_id, device_name;
};

TestConnect read_test_connect();
// The row to connect to, when it is on line: its index.
std::optional<std::size_t> test_connect_row(const DeviceRows& rows, const std::string& host);
void test_connect_step(TestConnect& t, const DeviceListState& list, const api::Client& client, HWND window,
                       const settings::Settings* user_settings, kit::Ui& ui);

}  // namespace vv::shell
