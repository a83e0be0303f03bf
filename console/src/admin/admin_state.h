#pragma once
// What the administration pages keep while shown: the customers page's side
// column, the tickets page's
// statistics and detail pane and the settings page's requests for the
// two-step enrolment and for a server settings section.
#include <optional>
#include <string>
#include <vector>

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

// The server settings card's "Uredi …": a section's key and title.
struct SettingsSectionRequest {
  std::string key;
  std::string title;
};

// The customers page's side column: the chosen customer's contacts and devices.
struct CustomerSideState {
  std::string shown_customer;  // empty: none
  std::vector<nlohmann::json> customer_contacts;
  std::vector<nlohmann::json> customer_devices;
  Pending<api::ApiResult> contacts_fetch;
  Pending<api::ApiResult> customer_devices_fetch;
};

struct AdminPageState {
  // tickets: the statistics cards over the list, fetched with the list
  Pending<api::ApiResult> stats_fetch;
  std::optional<nlohmann::json> stats_reply;
  TicketPaneState ticket_pane;
  CustomerSideState customer;
  // settings: the account card's "two-step" button, taken by the shell after the page
  bool mfa_setup_request = false;
  // settings: the section to edit, taken by the shell after the page
  std::optional<SettingsSectionRequest> settings_section;
};

}  // namespace vv::admin
