#pragma once
// The table page on screen drawn with the hooks its family registers: the one
// place that knows which family owns which page.
#include <optional>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "gfx/geometry.h"
#include "kit/ui.h"
#include "pages/page_engine.h"
#include "shell/shown_page.h"

namespace vv::shell {

// The hooks of the shown page, bound to its family's part of `page`.
pages::PageHooks page_hooks(ShownPage& page);

// draw_page with the shown page's hooks.
void draw_page(kit::Ui& ui, ShownPage& page, const api::Client& client, const gfx::Rect& area,
               std::optional<pages::RequestedAction>& requested, std::optional<pages::ConnectRequest>& connect,
               const nlohmann::json* device);

}  // namespace vv::shell
