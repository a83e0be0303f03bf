#pragma once
// What the fleet pages keep while shown: the wall's filters, its thumbnails
// and its one preview request; the server's health over the monitoring page.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/worker.h"
#include "device/page_state.h"

namespace vv::fleet {

// The one thumbnail request of the wall.
struct WallPreview {
  std::string device_id;
  Pending<api::ApiResult> reply;
};

struct WallState {
  std::string wall_search;
  std::uint32_t wall_segment = 0;  // 0 to 3
  bool wall_by_company = false;
  std::map<std::string, device::PagePicture> wall_thumbnails;  // by device id
  std::optional<WallPreview> wall_preview;
};

// The server's health card, fetched with the page's lists.
struct HealthCardState {
  Pending<api::ApiResult> health_fetch;
  std::optional<nlohmann::json> health_reply;
};

}  // namespace vv::fleet
