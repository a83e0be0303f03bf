#pragma once
// The page "Omrežje": the customers' scanned networks, the chosen site's
// counters, key devices and sketch, and the side panel of one device with its
// ways in. The door of the family.
#include <windows.h>

#include <optional>

#include "api/api.h"
#include "gfx/geometry.h"
#include "kit/ui.h"
#include "network/page_state.h"
#include "settings/settings.h"

namespace vv::network {

// Draws the page for this frame, takes the workers' answers and starts new ones.
void draw_network_page(kit::Ui& ui, const gfx::Rect& page, NetworkPageState& s, const api::Client& client,
                       HWND window, std::optional<NetPageRequest>& request, settings::Settings& settings);

// Zoom steps of the toolbar and the wheel stay inside this range.
float clamp_zoom(float zoom);

}  // namespace vv::network
