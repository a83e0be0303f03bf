#pragma once
// The page engine's state of the table page on screen: the page, its tabs'
// lists and their loading, the list filters the query is made from, and the
// open device whose tab the engine loads and heads. What a page family keeps
// for itself (the wall, the ticket pane, the device page's live data) lives
// with that family. The shell keeps this while page and sidebar label stay
// the same and builds a fresh one (new_page_state) otherwise; dropping it
// drops its running requests, whose workers then finish unheard.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/worker.h"
#include "device/page_state.h"
#include "kit/table_layout.h"

namespace vv::pages {

struct PageState {
  // ---- the page and how it was opened ----
  const device::PageDescriptor* page = nullptr;
  std::string nav_label;          // sidebar label the state was built for
  std::size_t selected_tab = 0;   // tabbed layout: index into page->tabs

  // ---- lists and their loading: one element per tab ----
  std::vector<std::optional<std::vector<nlohmann::json>>> tab_lists;  // none: not loaded; the records as received
  std::vector<std::vector<nlohmann::json>> tab_shown;  // per row what the columns show instead (may be empty)
  std::vector<Pending<api::ApiResult>> tab_fetches;
  std::vector<std::string> tab_errors;
  std::vector<kit::TableState> tab_tables;  // row height 38
  std::vector<nlohmann::json> tab_selection_keys;  // what the selection was ("id" or the row); null: none
  std::vector<char> tab_forbidden;                 // the last fetch answered 403
  bool initialised = false;        // the first draw started the fetches; F5 clears it
  float page_scroll = 0;           // moved 80 DIPs per wheel step
  float content_height = 0;
  std::string notice;              // success toast at the end of the frame
  std::string status_text;         // status line under the page header

  // ---- the list filters the first tab's query is made from ----
  std::string status_filter = "open";  // tickets
  std::string search_text;             // customers, service; action filter of the audit page
  std::string actor_filter;            // audit
  bool only_switch = false;            // "Samo odprti" / "Samo aktivne" / failed only; true on "service"
  std::uint32_t audit_limit = 200;

  // ---- the open device: its header and the list of its tab ----
  std::optional<std::string> device_id;
  std::string device_title;
  std::size_t device_tab = 0;  // index of device_tab_captions, 0 to 13
  bool record_refreshing = false;  // fetched again after a change: the edit forms wait for the new record
  std::optional<kit::Menu> device_menu;  // "Več ▾" opened; the shell shows it after the page
  bool leave_device = false;             // "← Naprave" pressed; the shell closes the device
};

// A fresh state for the page: one not-loaded element per tab, first tab, no device.
PageState new_page_state(const device::PageDescriptor& page);

}  // namespace vv::pages
