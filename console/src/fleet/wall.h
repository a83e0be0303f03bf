#pragma once
// The wall ("Stena"): summary cards, grouping, segments, search and a grid of
// computer tiles with a screen thumbnail taken only when asked for. The page
// engine draws the header and status line and calls draw_wall for the body.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "pages/page_engine.h"
#include "pages/page_state.h"
#include "gfx/renderer.h"
#include "kit/ui.h"
#include "base/worker.h"
#include "fleet/fleet_state.h"

namespace vv::fleet {

// POST "/api/devices/{id}/commands/screen.preview" {"args": null, "timeoutSeconds": 30}.
api::ApiResult fetch_screen_preview(api::Client client, std::string device_id);

// Draws the body into `area`; a tile opened comes back as a copy of its row,
// for the wall tab's first row action ("Odpri računalnik").
// `page`: the engine's state, whose scroll, height and status line the wall sets.
std::optional<nlohmann::json> draw_wall(kit::Ui& ui, WallState& w, pages::PageState& page,
                                        const std::vector<nlohmann::json>& rows,
                                        const api::Client& client, const nlohmann::json& user, HWND window,
                                        const gfx::Rect& area);

// The wall page's hooks: the list's state, or its own cards, filters and tiles.
pages::PageHooks wall_page_hooks(WallState& state);

}  // namespace vv::fleet
