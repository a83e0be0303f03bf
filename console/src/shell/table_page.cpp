/*
 * Fills the given body with a placeholder page, titled with the device's title when the state
 * holds a device id and with the navigation label otherwise.
 */
#include "shell/table_page.h"

#include "shell/placeholder_page.h"

namespace vv::shell {

void draw_page(kit::Ui& ui, device::DevicePageState& state, const api::Client&, const gfx::Rect& body,
               std::optional<ChosenAction>&, std::optional<ConnectRequest>&, const std::optional<nlohmann::json>&) {
  draw_placeholder_page(ui, body, state.device_id ? std::string_view(state.device_title) : std::string_view(state.nav_label));
}

}  // namespace vv::shell
