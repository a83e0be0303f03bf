#pragma once
// The wall ("Stena"): summary cards, grouping, segments, search and a grid of
// computer tiles with a screen thumbnail taken only when asked for. The page
// engine draws the header and status line and calls draw_wall for the body.
#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "gfx/renderer.h"
#include "kit/ui.h"
#include "shell/reply_slot.h"

namespace vv::shell {

struct WallThumbnail {
  gfx::ComPtr<ID2D1Bitmap> bitmap;
  std::uint32_t width = 0, height = 0;
};

// The wall's part of the table-page state; built afresh with it.
struct WallState {
  std::string search;
  unsigned segment = 0;
  bool by_company = false;
  std::map<std::string, WallThumbnail> thumbnails;
  std::optional<std::pair<std::string, ApiSlot>> preview;  // the one running thumbnail request
  std::string status_text;
  float scroll_offset = 0;
  float content_height = 0;
};

// POST "/api/devices/{id}/commands/screen.preview" {"args": null, "timeoutSeconds": 30}.
api::ApiResult fetch_screen_preview(api::Client client, std::string device_id);

// Draws the body into `area`; a tile opened comes back as a copy of its row,
// for the wall tab's first row action ("Odpri računalnik").
std::optional<nlohmann::json> draw_wall(kit::Ui& ui, WallState& w, const std::vector<nlohmann::json>& rows,
                                        const api::Client& client, const nlohmann::json& user, HWND window,
                                        const gfx::Rect& area);

}  // namespace vv::shell
