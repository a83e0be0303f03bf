#pragma once
// The out slots a page fills while it is drawn; the frame empties them at its
// start and acts on them after the page (connect, open a device, decide on a
// new computer, run an action).
#include <optional>

#include "fleet/fleet_requests.h"
#include "pages/page_engine.h"

namespace vv::shell {

struct PageRequests {
  std::optional<pages::ConnectRequest> connect;
  std::optional<fleet::OpenDeviceRequest> open_device;
  std::optional<pages::RequestedAction> action;
};

}  // namespace vv::shell
