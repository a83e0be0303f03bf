#pragma once
// The page "Namestitve": the request list kept fresh, the new-request form,
// the code box, the selected request with its actions and disk choice, and
// the live screen of a computer being installed. The door of the family.
#include "api/api.h"
#include "gfx/geometry.h"
#include "kit/ui.h"
#include "windows_installations/page_state.h"

namespace vv::installations {

using windows_installations::PageState;

// Draws the page for this frame, takes the workers' replies and starts new
// ones. `hub_live`: the realtime hub is connected.
void draw_installations_page(PageState& s, kit::Ui& ui, const gfx::Rect& page, const api::Client& client, bool hub_live);

}  // namespace vv::installations
