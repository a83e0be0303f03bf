#pragma once
// The camera page "Kamere": the customers on the left with a search field,
// headed by the technician's own cameras; the portal on the right, in the
// camera window placed exactly over that area.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "kit/ui.h"
#include "admin/camera_window.h"
#include "base/worker.h"

namespace vv::admin {

struct TessolPageState {
  bool customers_requested = false;
  Pending<api::ApiResult> customers_reply;
  std::vector<nlohmann::json> customers;
  Pending<api::ApiResult> login_reply;
  std::string message;
  std::string search;
  std::optional<std::string> selected;
  WebViewHost host;
  float scroll = 0;
  bool webview_failed = false;
};

// POST "/api/tessol/login-token" {"customerId"}.
api::ApiResult request_tessol_login(api::Client client, std::string customer_id);

// The sign-in link reply: the URL to open, or the message bar's text.
struct TessolLinkOutcome {
  std::optional<std::string> url;
  std::string message;
};
TessolLinkOutcome tessol_link_outcome(const api::ApiResult& reply, std::string_view portal_start);

// `place_window` false keeps the camera window hidden (a dialog or the
// palette lies over the page: the window would cover it).
void draw_tessol_page(kit::Ui& ui, TessolPageState& t, const api::Client& client, HWND window,
                      const gfx::Rect& page, bool place_window = true);

}  // namespace vv::admin
