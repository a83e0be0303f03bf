#pragma once
// What the fleet pages hand back to the frame: the device to connect to, the
// device page to open, and a new computer to approve or reject. A page fills
// a slot while it is drawn; the frame empties the slots before the pages and
// acts on them after.
#include <string>

namespace vv::fleet {

struct ConnectRequest {
  std::string id;
  std::string label;  // normally the device's "displayName"
};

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
