#pragma once
// The device page family: the seven tabs the device page draws itself
// (overview, live metrics, command, safe change, checks, files, diagnostics)
// in the body under the engine's header and tab strip. The engine reaches
// them through the hook this family registers; their state is the device
// part of the shown page (device::DevicePageState).
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "device/page_state.h"
#include "pages/page_engine.h"
#include "safe_change/safe_state.h"

namespace vv::device_page {

// The device page's hooks, bound to its own state and the safe change's.
pages::PageHooks device_page_hooks(device::DevicePageState& state, safe_change::SafeChangeState& safe);

// One own tab, chosen by its caption; the device's view-cache entry is
// refreshed and remembers the tab.
void draw_device_page(pages::PageFrame& f, device::DevicePageState& state, safe_change::SafeChangeState& safe,
                      std::string_view caption, const gfx::Rect& body, const nlohmann::json* record);

}  // namespace vv::device_page
