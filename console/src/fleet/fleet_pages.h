#pragma once
// The fleet's pages in the main window: the home page "Poveži", the device
// list "Naprave" and the dashboard "Pregled". Each draws one frame into the
// page rectangle and hands what the technician asked for (connect, open a
// device, approve a computer) back through the frame's slots.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "gfx/geometry.h"
#include "kit/ui.h"
#include "fleet/dashboard_model.h"
#include "fleet/device_list.h"
#include "fleet/fleet_requests.h"

namespace vv::fleet {

// The dashboard's own state, kept by the window between frames.
struct DashboardView {
  float scroll = 0;
  bool show_all = false;
  std::optional<NewDeviceDecision> decision;  // "Odobri" or "Zavrni" pressed; the shell takes it
};

void draw_home(kit::Ui& ui, DeviceListState& list, const api::Client& client, const std::string& display_name,
               std::string& home_search, const gfx::Rect& page, std::optional<pages::ConnectRequest>& connect,
               std::optional<OpenDeviceRequest>& open);

// The list fetch it starts wakes the window the toolkit context draws.
void draw_device_list(kit::Ui& ui, DeviceListState& list, const api::Client& client, const gfx::Rect& page,
                      std::optional<pages::ConnectRequest>& connect, std::optional<OpenDeviceRequest>& open);

// No dashboard button connects; the slot is there like every page's.
void draw_dashboard(kit::Ui& ui, DashboardView& view, const DashboardSummary& summary, const DeviceRows& devices,
                    const std::vector<nlohmann::json>& alerts, const std::vector<nlohmann::json>& jobs,
                    const gfx::Rect& page, std::optional<pages::ConnectRequest>& connect,
                    std::optional<OpenDeviceRequest>& open);

}  // namespace vv::fleet
