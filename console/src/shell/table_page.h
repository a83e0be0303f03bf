#pragma once
// The page engine: a page of the page table (and the device page) drawn from its descriptor.
#include <optional>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "device/page_state.h"
#include "gfx/geometry.h"
#include "kit/ui.h"
#include "shell/page_requests.h"

namespace vv::shell {

void draw_page(kit::Ui& ui, device::DevicePageState& state, const api::Client& client, const gfx::Rect& body,
               std::optional<ChosenAction>& action, std::optional<ConnectRequest>& connect,
               const std::optional<nlohmann::json>& device_record);

}  // namespace vv::shell
