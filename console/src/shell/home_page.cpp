/*
 * Fills the given rectangle with the shared placeholder page for "Poveži" and leaves the search
 * text and both requests unchanged.
 */
#include "shell/home_page.h"

#include "shell/placeholder_page.h"

namespace vv::shell {

void draw_home(kit::Ui& ui, DeviceListState&, const api::Client&, std::string_view, std::string&,
               const gfx::Rect& page, std::optional<ConnectRequest>&, std::optional<OpenDeviceRequest>&) {
  draw_placeholder_page(ui, page, "Poveži");
}

}  // namespace vv::shell
