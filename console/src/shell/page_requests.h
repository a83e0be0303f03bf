#pragma once
// The out slots a page fills while it is drawn; the frame empties them at its
// start and acts on them after the page (connect, open a device, run an action).
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/page_table.h"

namespace vv::shell {

// A device to connect to.
struct ConnectRequest {
  std::string device_id;
  std::string display_name;
};

// A device whose page to open; `files` opens it on the files tab.
struct OpenDeviceRequest {
  std::string device_id;
  std::string display_name;
  bool files = false;
};

// A pressed page or row action, with its row when it acts on one.
struct ChosenAction {
  const ActionDescriptor* action = nullptr;
  std::optional<nlohmann::json> row;
};

struct PageRequests {
  std::optional<ConnectRequest> connect;
  std::optional<OpenDeviceRequest> open_device;
  std::optional<ChosenAction> action;
};

}  // namespace vv::shell
