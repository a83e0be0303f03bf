#pragma once
// The parts of the installations page drawn by the page's frame.
#include "api/api.h"
#include "gfx/geometry.h"
#include "kit/ui.h"
#include "windows_installations/page_state.h"

namespace vv::installations {

using windows_installations::PageState;

// The requests table, the selected request, its actions and its disk area.
void draw_request_detail(PageState& s, kit::Ui& ui, const gfx::Rect& body, const api::Client& client, bool can_manage);
// The disk area of the selected request between `top` and `bottom`.
void draw_disk_area(PageState& s, kit::Ui& ui, const nlohmann::json& request, float x, float width, float top,
                    float bottom, bool choosable);
// The live view over the whole page.
void draw_live_view(PageState& s, kit::Ui& ui, const gfx::Rect& page, const api::Client& client);

// Starts an action into the page's action slot; a start that fails becomes the notice.
void start_action(PageState& s, kit::Ui& ui, const api::Client& client, std::string path,
                  std::optional<nlohmann::json> body);

// Starts the new request's creation into the action slot.
void start_create(PageState& s, kit::Ui& ui, const api::Client& client, nlohmann::json body);

inline constexpr gfx::TextStyle plain_style{13, 400, 0};
inline constexpr gfx::TextStyle button_style{13, 600, 0};

}  // namespace vv::installations
