#pragma once
// The device list page "Naprave". It keeps the shared device list loaded itself.
#include <optional>

#include "api/api.h"
#include "gfx/geometry.h"
#include "kit/ui.h"
#include "shell/device_list.h"
#include "shell/page_requests.h"

namespace vv::shell {

void draw_device_list(kit::Ui& ui, DeviceListState& list, const api::Client& client, const gfx::Rect& page,
                      std::optional<ConnectRequest>& connect, std::optional<OpenDeviceRequest>& open);

}  // namespace vv::shell
