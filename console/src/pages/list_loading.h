#pragma once
// Loading the lists of the page on screen: one worker per tab (a GET, or an
// agent command for a "cmd:" source), its one reply over its channel, and the
// replies collected at the start of the page's next draw. The workers never
// touch the page state; a reply whose fetch was replaced or whose page went
// away is dropped with its channel.
#include <windows.h>

#include <cstdint>
#include <string>

#include "api/api.h"
#include "pages/page_state.h"
#include "pages/list_query.h"

namespace vv::pages {

ListFilters list_filters(const PageState& state);

// The worker of one list fetch.
api::ApiResult run_page_command_thread(std::string url, std::string device_id, api::Client client);
api::ApiResult fetch_system_health_thread(api::Client client);  // GET /api/system/health
api::ApiResult fetch_ticket_stats_thread(api::Client client);   // GET /api/tickets/stats

// Starts the tab's fetch, abandoning one still running; a "custom:" tab is
// loaded and empty at once. The tab's rows stay until the reply replaces them.
void fetch_tab_list(HWND window, PageState& state, const api::Client& client, std::size_t tab);
// A search or filter changed: tab 0 shows its loading state and is fetched
// again; its selection stays at the same row index of the new list.
void refetch_first_tab(HWND window, PageState& state, const api::Client& client);
// Tab 0 asked again for the same list: its selection follows its row.
void reload_first_tab(HWND window, PageState& state, const api::Client& client);
// The first draw's fetches (with the "page" line) and the device page's tab;
// true when the first draw's fetches started now.
bool start_page_fetches(HWND window, PageState& state, const api::Client& client);

// Takes the replies that arrived, in tab order: rows with their display
// values, or the error. The selection follows its row by identity. True when
// anything arrived.
bool collect_tab_replies(PageState& state, std::int64_t now_unix);

// The tab's selected row, when its index is within the loaded list.
const nlohmann::json* selected_row(const PageState& state, std::size_t tab);

// After an action: the same page built afresh, so that every list is fetched
// again and nothing is selected; the sidebar label, the open device and the
// tab are kept.
PageState reloaded_page_state(const PageState& state);

// Error text of a list the user may not read.
inline constexpr const char* list_forbidden_text = "Za ta seznam nimate pravice.";

}  // namespace vv::pages
