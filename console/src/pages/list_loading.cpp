/*
 * Loads the tab lists of a page through background requests and puts the replies into the page
 * state. A fetch saves the identity of the selected row and starts a worker; a later collecting
 * call turns the reply into rows, display values or an error, then finds the selected row again.
 * An unset list means still loading, while an empty one counts as loaded. Because of that,
 * failures store an empty list, and the saved selection keys outlive a list that is reset in
 * between.
 */
#include "pages/list_loading.h"

#include <algorithm>

#include "device/agent_command.h"
#include "log/log.h"
#include "base/worker.h"
#include "pages/row_display_values.h"

namespace vv::pages {
namespace {

// Starts a request into a page-state slot; a thread that cannot start leaves its text.
template <class F>
bool start_slot(Pending<api::ApiResult>& slot, HWND window, F work, std::string& error) {
  if (const Status started = start_request(slot, window, std::move(work)); !started) {
    error = started.error().message;
    return false;
  }
  return true;
}

// The identity of each tab's selection, kept while its list is replaced.
void remember_selection(PageState& s, std::size_t tab) {
  // Without a selected row the earlier key stays. That carries a selection across a reset list,
  // where no row can be looked up until the reply arrives.
  if (const nlohmann::json* row = selected_row(s, tab)) s.tab_selection_keys[tab] = selection_key(*row);
}

}  // namespace

ListFilters list_filters(const PageState& s) {
  ListFilters f;
  if (s.page) f.page = s.page->kind;
  // A view into the page state, so the filters must not outlive it; whoever needs the id longer
  // copies it.
  f.device_id = s.device_id ? std::string_view(*s.device_id) : std::string_view();
  f.status_filter = s.status_filter;
  f.search_text = s.search_text;
  f.actor_filter = s.actor_filter;
  f.only_switch = s.only_switch;
  f.audit_limit = s.audit_limit;
  return f;
}

api::ApiResult run_page_command_thread(std::string url, std::string device_id, api::Client client) {
  // A command source is run on the device and any other source is a plain GET, yet both give the
  // same result type, so collecting needs no distinction.
  if (std::optional<CommandSource> cmd = command_source(url))
    return device::run_agent_command(client, device_id, cmd->name, std::move(cmd->args), 60);
  return api::request(client, "GET", url);
}

api::ApiResult fetch_system_health_thread(api::Client client) { return api::request(client, "GET", "/api/system/health"); }
api::ApiResult fetch_ticket_stats_thread(api::Client client) { return api::request(client, "GET", "/api/tickets/stats"); }

void fetch_tab_list(HWND window, PageState& s, const api::Client& client, std::size_t tab) {
  if (!s.page || tab >= s.page->tabs.size() || tab >= s.tab_lists.size()) return;
  // Must come before the list is replaced below, since the key is read from the row itself.
  remember_selection(s, tab);
  const ListFilters filters = list_filters(s);
  const std::optional<std::string> url = tab_list_url(s.page->tabs[tab].endpoint, filters);
  s.tab_fetches[tab].drop();  // a running fetch is abandoned: its reply is never read
  if (!url) {
    s.tab_lists[tab] = std::vector<nlohmann::json>{};
    s.tab_shown[tab].clear();
    s.tab_errors[tab].clear();
    return;
  }
  std::string error;
  // The worker owns copies of the URL, device id and client, because the page state may be
  // replaced while it runs.
  if (!start_slot(s.tab_fetches[tab], window,
                  [url = *url, dev = std::string(filters.device_id), c = client]() mutable {
                    return run_page_command_thread(std::move(url), std::move(dev), std::move(c));
                  },
                  error)) {
    // Stored as loaded and empty, not left unset: an unset list with no running fetch would make
    // the device page start this request again on its next call.
    s.tab_lists[tab] = std::vector<nlohmann::json>{};
    s.tab_shown[tab].clear();
    s.tab_errors[tab] = std::move(error);
  }
}

void refetch_first_tab(HWND window, PageState& s, const api::Client& client) {
  if (s.tab_lists.empty() || s.tab_tables.empty() || s.tab_selection_keys.empty()) return;
  const std::optional<std::size_t> selected = s.tab_tables[0].selected;
  // Saves the position instead of the row's identity, as a changed filter gives a different list.
  // The list is reset before the fetch, so the fetch finds no selected row and leaves this key
  // alone.
  s.tab_selection_keys[0] = selected ? index_selection(*selected) : nlohmann::json();
  s.tab_lists[0].reset();
  fetch_tab_list(window, s, client, 0);
}

void reload_first_tab(HWND window, PageState& s, const api::Client& client) {
  if (s.tab_lists.empty()) return;
  // Has to happen before the reset; the same call inside the fetch then finds no list to read.
  remember_selection(s, 0);
  s.tab_lists[0].reset();
  fetch_tab_list(window, s, client, 0);
}

bool start_page_fetches(HWND window, PageState& s, const api::Client& client) {
  if (!s.page) return false;
  const bool first = !s.initialised;
  if (first) {
    s.initialised = true;
    log::event("page " + std::string(s.page->id));
    // A page without a device loads its tabs together on the first call. A device page loads just
    // the tab being shown, further down.
    if (!s.device_id) {
      for (std::size_t tab = 0; tab < s.page->tabs.size(); ++tab) fetch_tab_list(window, s, client, tab);
    }
  }
  if (s.device_id) {
    // An index past the end falls back to the last caption. The page's tab is then matched by
    // title, not by index, and nothing is fetched when no title matches.
    const std::string_view caption =
        device::device_tab_captions[std::min<std::size_t>(s.device_tab, device::device_tab_captions.size() - 1)];
    for (std::size_t tab = 0; tab < s.page->tabs.size(); ++tab) {
      if (s.page->tabs[tab].title != caption) continue;
      // A reload (F5, "Poskusi znova" under a failed list) asks for the shown tab
      // again; otherwise only a tab never loaded is asked for.
      if (first || (!s.tab_lists[tab] && !s.tab_fetches[tab].busy())) fetch_tab_list(window, s, client, tab);
      break;
    }
  }
  return first;
}

bool collect_tab_replies(PageState& s, std::int64_t now_unix) {
  if (!s.page) return false;
  bool any = false;
  for (std::size_t tab = 0; tab < s.tab_fetches.size() && tab < s.page->tabs.size(); ++tab) {
    std::optional<api::ApiResult> reply = s.tab_fetches[tab].take();
    if (!reply) continue;
    any = true;
    // Done again here because the user may have picked another row while the old list stayed on
    // screen during the fetch.
    remember_selection(s, tab);
    const std::string_view page_id = s.page->id, title = s.page->tabs[tab].title;
    const std::string prefix = "  " + std::string(page_id) + " " + std::string(title) + ": ";
    if (*reply) {
      std::vector<nlohmann::json> rows = list_reply_rows(reply->value(), s.page->kind);
      // Computed while the rows are still here; they are moved into the page state just below.
      s.tab_shown[tab] = row_display_values(s.page->kind, title, rows, now_unix);
      log::event(prefix + std::to_string(rows.size()) + " rows");
      s.tab_lists[tab] = std::move(rows);
      s.tab_errors[tab].clear();
      s.tab_forbidden[tab] = false;
    } else {
      const api::ApiError& e = reply->error();
      log::event(prefix + e.message);
      // The old rows go on failure too, so the tab does not show outdated data beside an error.
      s.tab_lists[tab] = std::vector<nlohmann::json>{};
      s.tab_shown[tab].clear();
      // A list the user may not read says so; one the server does not have is empty.
      s.tab_forbidden[tab] = e.status == 403;
      if (e.status == 403 || e.status == 404) s.tab_errors[tab].clear();
      else s.tab_errors[tab] = e.message;
    }
    // The selection follows its row; when the row is gone nothing stays selected.
    kit::TableState& table = s.tab_tables[tab];
    const nlohmann::json& key = s.tab_selection_keys[tab];
    // The old index means nothing in the new list. A row that was at 2 and is now at 5 is found by
    // its key and selected at 5; a key that is not found is cleared, so a later reply cannot bring
    // the selection back.
    table.selected.reset();
    if (!key.is_null()) {
      if (auto at = find_selection(*s.tab_lists[tab], key)) table.selected = *at;
      else s.tab_selection_keys[tab] = nullptr;
    }
  }
  return any;
}

PageState reloaded_page_state(const PageState& old) {
  if (!old.page) return PageState{};
  PageState s = new_page_state(*old.page);
  // The sidebar label stays, so the dispatch keeps this state instead of building another.
  s.nav_label = old.nav_label;
  s.device_id = old.device_id;
  s.device_title = old.device_title;
  s.device_tab = old.device_tab;
  s.record_refreshing = old.record_refreshing;
  s.selected_tab = old.selected_tab;
  return s;  // with no selection: the action may have changed or removed the row
}

const nlohmann::json* selected_row(const PageState& s, std::size_t tab) {
  // A selected index can outlast its list, which may be reset or shorter by now, so both are
  // checked here.
  if (tab >= s.tab_lists.size() || tab >= s.tab_tables.size() || !s.tab_lists[tab]) return nullptr;
  const auto& sel = s.tab_tables[tab].selected;
  if (!sel || *sel >= s.tab_lists[tab]->size()) return nullptr;
  // Points into the stored list, so it is valid only until that list is replaced or reset.
  return &(*s.tab_lists[tab])[*sel];
}

}  // namespace vv::pages
