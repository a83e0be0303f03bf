/*
 * Declares the call that draws the home page into a given rectangle; a connect or open-device
 * request has its place in the two optional reference parameters.
 */
#pragma once
// The home page "Poveži": quick connect and favourites.
#include <optional>
#include <string>
#include <string_view>

#include "api/api.h"
#include "gfx/geometry.h"
#include "kit/ui.h"
#include "shell/device_list.h"
#include "shell/page_requests.h"

namespace vv::shell {

void draw_home(kit::Ui& ui, DeviceListState& list, const api::Client& client, std::string_view display_name,
               std::string& home_search, const gfx::Rect& page, std::optional<ConnectRequest>& connect,
               std::optional<OpenDeviceRequest>& open);

}  // namespace vv::shell
