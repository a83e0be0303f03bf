#pragma once
// The start page "Pregled": the fleet's health at a glance.
#include <optional>
#include <span>

#include <nlohmann/json.hpp>

#include "gfx/geometry.h"
#include "kit/ui.h"
#include "shell/device_list.h"
#include "shell/page_requests.h"

namespace vv::shell {

// `summary` is null while no dashboard reply is held.
void draw_dashboard(kit::Ui& ui, const nlohmann::json& summary, const DeviceListState& list,
                    std::span<const nlohmann::json> alerts, std::span<const nlohmann::json> jobs,
                    const gfx::Rect& page, std::optional<ConnectRequest>& connect,
                    std::optional<OpenDeviceRequest>& open);

}  // namespace vv::shell
