#pragma once
// The main window's one loaded list of devices: the rows every fleet page
// reads, the fetch that fills them and the favourite change written back.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "kit/table_layout.h"
#include "kit/ui.h"
#include "fleet/fleet_filters.h"
#include "base/worker.h"

namespace vv::fleet {

using DeviceListReply = Result<DeviceRows>;
using ActiveSessions = std::shared_ptr<std::atomic<std::int64_t>>;

struct DeviceListState {
  DeviceRows rows;
  std::uint64_t rows_version = 0;  // moves on whenever the rows change
  bool loaded = false;
  bool reload_after_reply = false;  // asked to reload while a fetch ran: its reply may be older than the news
  Pending<DeviceListReply> list_reply;
  Pending<api::ApiResult> favourite_request;
  ActiveSessions active_sessions = std::make_shared<std::atomic<std::int64_t>>(0);
  std::string error_text;
  std::string search_text;
  std::optional<std::string> customer_filter;
  std::optional<kit::Menu> customer_menu;
  std::vector<std::string> customer_menu_names;  // the open menu's names: a reload meanwhile does not shift them
  std::optional<std::string> current_row_id;
  std::set<std::string> selected_ids;
  int quick_filter = 0;
  bool favourites_only = false;
  bool technical_columns = false;
  kit::TableState table_state;
  std::uint64_t table_look = 0;  // what the table's last frame was drawn from
  bool add_computer_requested = false;
  bool bulk_requested = false;
  bool edit_requested = false;

  std::optional<std::string> test_connect;  // KX_TEST_CONNECT, read once at start
  bool test_connect_spent = false;

  // home page
  std::vector<std::string> recent_device_ids;  // most recent first
  std::optional<int> home_tab;
  float home_scroll = 0;
  bool home_search_waiting = false;  // Enter came before the first list

  // derived from the rows, built again only when they or the filters change
  SearchIndex search_index;
  VisibleRows visible;
  CountsCache counts;
};

// The dashboard's "activeSessions" into the counter, then the first page of
// at most 1,000 devices with duplicate registrations removed.
DeviceListReply fetch_device_list(api::Client client, ActiveSessions active_sessions);
// DELETE when it is a favourite now, PUT when not; {"favorite", "id"} on success.
api::ApiResult set_device_favorite(api::Client client, std::string id, bool favourite_now);

// Asks for the list again: at once when no fetch runs, else once the running one has answered.
void mark_device_list_stale(DeviceListState& list);
// Starts the fetch when the list is not loaded and none is under way.
Status start_device_list_fetch(DeviceListState& list, HWND window, const api::Client& client);
// Who takes a list reply: the device list page, or the frame while another page is shown.
enum class ListTaker : std::uint8_t { Page, Frame };
// The reply once it is in: a list replaces the rows; an error comes back (for
// the page's banner or the frame's toast) and the old rows stay. Only the
// page prunes the selection, clears its error text and writes the event line;
// the frame leaves both as the page last saw them.
std::optional<std::string> take_device_list_reply(DeviceListState& list, ListTaker taker);
// "devices loaded: {} health {} presence {}" with the count and the first
// record's values in JSON notation (nothing for an empty list or a missing key).
std::string devices_loaded_line(const DeviceRows& rows);
// A favourite reply applied to the rows: the toast kind (error or not) and text.
struct FavouriteToast {
  bool error = false;
  std::string text;
};
std::optional<FavouriteToast> take_favourite_reply(DeviceListState& list);

// One frame's keeping of the list while the device list page is not drawn:
// the fetch when it is not loaded and its reply taken, a failure as an error toast.
void keep_device_list_loaded(kit::Ui& ui, DeviceListState& list, const api::Client& client);
// The frame's take of a favourite reply, on every page (the device list page
// does not take it): the rows changed and the toast shown.
void show_favourite_reply(kit::Ui& ui, DeviceListState& list);

}  // namespace vv::fleet
