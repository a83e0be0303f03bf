/*
 * Draws the start page as a placeholder titled "Pregled"; the data and both request slots are
 * accepted but left untouched.
 */
#include "shell/dashboard_page.h"

#include "shell/placeholder_page.h"

namespace vv::shell {

void draw_dashboard(kit::Ui& ui, const nlohmann::json&, const DeviceListState&, std::span<const nlohmann::json>,
                    std::span<const nlohmann::json>, const gfx::Rect& page, std::optional<ConnectRequest>&,
                    std::optional<OpenDeviceRequest>&) {
  draw_placeholder_page(ui, page, "Pregled");
}

}  // namespace vv::shell
