#pragma once
// The tickets page's detail pane: the selected ticket with its conversation,
// take-over, status and priority changes and the replies to the customer.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "admin/admin_state.h"
#include "gfx/text_style.h"
#include "kit/ui.h"
#include "kit/widgets.h"
#include "base/worker.h"

namespace vv::admin {

api::ApiResult fetch_ticket(api::Client client, std::string id);
api::ApiResult update_ticket(api::Client client, std::string id, nlohmann::json body);
api::ApiResult post_ticket_comment(api::Client client, std::string id, nlohmann::json body);

struct ButtonRowResult {
  bool clicked = false;
  std::size_t index = 0;
  float next_y = 0;
};
ButtonRowResult draw_button_row(kit::Ui& ui, std::string_view prefix,
                                const std::vector<std::pair<std::string_view, bool>>& items, float x, float y,
                                float width, kit::ButtonStyle style, float extra, const gfx::TextStyle& text);

// Each frame while a ticket is selected; a returned row goes to "Odpri računalnik".
std::optional<nlohmann::json> draw_tickets_page(kit::Ui& ui, TicketPaneState& t, const api::Client& client,
                                                const nlohmann::json& user, HWND window, const gfx::Rect& pane,
                                                const nlohmann::json& selected_row);

}  // namespace vv::admin
