#pragma once
// What the fleet pages hand back to the frame: the device to connect to
// (pages::ConnectRequest), the device page to open, and a new computer to
// approve or reject. A page fills a slot while it is drawn; the frame empties
// the slots before the pages and acts on them after.
#include <string>

#include "pages/connect_request.h"

namespace vv::fleet {

struct OpenDeviceRequest {
  std::string id;
  std::string label;
  bool files = false;  // open the device page at its files tab
};

struct NewDeviceDecision {
  std::string id;
  std::string label;
  bool reject = false;
};

}  // namespace vv::fleet
