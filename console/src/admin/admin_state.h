#pragma once
// What the administration pages keep while shown: the tickets page's
// statistics and detail pane and the settings page's request for the
// two-step enrolment.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/worker.h"
#include "device/page_state.h"

namespace vv::admin {

// The tickets page's pane of the selected ticket.
struct TicketPaneState {
  std::string ticket_id;
  std::optional<nlohmann::json> ticket_detail;
  Pending<api::ApiResult> ticket_fetch;
  Pending<api::ApiResult> ticket_change;
  std::string reply_text;
  std::string kept_reply;               // a reply under way; back in the field when it fails
  bool ticket_list_reload_due = false;  // a change ended: the list is fetched again
};

struct AdminPageState {
  // tickets: the statistics cards over the list, fetched with the list
  Pending<api::ApiResult> stats_fetch;
  std::optional<nlohmann::json> stats_reply;
  TicketPaneState ticket_pane;
  // settings: the account card's "two-step" button, taken by the shell after the page
  bool mfa_setup_request = false;
};

}  // namespace vv::admin
