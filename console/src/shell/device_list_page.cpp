/*
 * Keeps the shared device list loaded, then draws a placeholder page; neither request slot is
 * filled here.
 */
#include "shell/device_list_page.h"

#include "shell/placeholder_page.h"

namespace vv::shell {

void draw_device_list(kit::Ui& ui, DeviceListState& list, const api::Client& client, const gfx::Rect& page,
                      std::optional<ConnectRequest>&, std::optional<OpenDeviceRequest>&) {
  keep_device_list_loaded(ui, list, client);
  draw_placeholder_page(ui, page, "Naprave");
}

}  // namespace vv::shell
