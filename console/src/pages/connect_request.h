#pragma once
// A device to connect to, handed back by whatever drew its "Poveži" button
// (the device page's header, a fleet list); the frame starts the connection
// after the page is drawn.
#include <string>

namespace vv::pages {

struct ConnectRequest {
  std::string id;
  std::string label;  // normally the device's "displayName"
};

}  // namespace vv::pages
