#pragma once
// The out slots a page fills while it is drawn; the frame empties them at its
// start and acts on them after the page (connect, open a device, run an action).
#include <optional>
#include <string>

#include "shell/page_engine.h"

namespace vv::shell {

// A device whose page to open; `files` opens it on the files tab.
struct OpenDeviceRequest {
  std::string device_id;
  std::string display_name;
  bool files = false;
};

struct PageRequests {
  std::optional<ConnectRequest> connect;
  std::optional<OpenDeviceRequest> open_device;
  std::optional<RequestedAction> action;
};

}  // namespace vv::shell
