#pragma once
// The device tools as the checks tab reaches them: their drawers, workers
// and per-device states behind the checks' seam. The device page puts one
// into every new checks-tab state.
#include <memory>

#include "checks/tool_host.h"

namespace vv::device_tools {

std::unique_ptr<checks::ToolHost> make_tool_host();

}  // namespace vv::device_tools
