#pragma once
// The state of the page on screen: every table-driven page and the device page
// share this one record. The shell keeps it while page and sidebar label stay
// the same and builds a fresh one (new_device_page_state) otherwise; dropping
// it drops its running requests, whose workers then finish unheard.
//
// Sections: small types; the record, grouped by who reads it (page engine and
// list loading, page bodies, wall and ticket pane, device page's own tabs,
// safe change); the device tabs.
#include <d2d1.h>
#include <wrl/client.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/errors.h"
#include "base/worker.h"
#include "checks/finding_level.h"
#include "device/action_records.h"
#include "kit/table_layout.h"

namespace vv::device {

using MonoTime = std::chrono::steady_clock::time_point;

// One live-metrics sample: processor %, memory %, received KB/s, graphics %.
struct MetricSample {
  float cpu = 0, ram = 0, net_rx = 0, gpu = 0;
};
inline constexpr std::size_t max_metric_samples = 120;

// A place of the files tab: a known folder or a drive.
struct FilePlace {
  std::string label;
  std::string path;
};

// A picture drawn on a page (screen preview, wall thumbnail) with its pixel size.
struct PagePicture {
  Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The renderer's device generation the bitmap was made on: a picture of a
  // lost device is dropped, never drawn (gfx::Renderer::device_generation).
  std::uint32_t generation = 0;
};

// Which safe-change script was sent last; written as its number in log lines.
enum class SafePhase : std::uint8_t { Idle = 0, Arming = 1, Confirming = 2, RollingBack = 3, CheckingStatus = 4 };
// Answer of the last health probe of the safe-change tab.
enum class Reachability : std::uint8_t { NotAnswering = 0, Answering = 1, Pending = 2 };

// A server-settings section asked for by the settings page.
struct SettingsSection {
  std::string key;
  std::string title;
};

// The one thumbnail request of the wall.
struct WallPreview {
  std::string device_id;
  Pending<api::ApiResult> reply;
};

struct DevicePageState {
  // ---- the page and how it was opened ----
  const PageDescriptor* page = nullptr;
  std::string nav_label;          // sidebar label the state was built for
  std::size_t initial_tab = 0;    // the tab the look-up gave
  std::size_t selected_tab = 0;   // tabbed layout: index into page->tabs

  // ---- page engine and list loading: one element per tab ----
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
  std::uint32_t row_limit = 200;   // raised by 200 when more rows are asked for
  std::string notice;              // success toast at the end of the frame
  std::string status_text;         // status line under the page header

  // ---- page bodies: filters and side requests ----
  std::string status_filter = "open";  // tickets
  std::string search_text;             // customers, service; action filter of the audit page
  std::string actor_filter;            // audit
  bool only_switch = false;            // "Samo odprti" / "Samo aktivne" / failed only; true on "service"
  std::uint32_t audit_limit = 200;
  Pending<api::ApiResult> health_fetch;
  Pending<api::ApiResult> stats_fetch;
  std::optional<nlohmann::json> health_reply;
  std::optional<nlohmann::json> stats_reply;
  std::string shown_customer;
  std::vector<nlohmann::json> customer_contacts;
  std::vector<nlohmann::json> customer_devices;
  Pending<api::ApiResult> contacts_fetch;
  Pending<api::ApiResult> customer_devices_fetch;

  // ---- one-shot requests the shell takes after the page is drawn ----
  std::optional<kit::Menu> device_menu;
  std::optional<SettingsSection> settings_section;
  bool mfa_setup_request = false;
  bool leave_device = false;

  // ---- wall ----
  std::string wall_search;
  std::uint32_t wall_segment = 0;  // 0 to 3
  bool wall_by_company = false;
  std::map<std::string, PagePicture> wall_thumbnails;  // by device id
  std::optional<WallPreview> wall_preview;

  // ---- ticket pane ----
  std::string ticket_id;
  std::optional<nlohmann::json> ticket_detail;
  Pending<api::ApiResult> ticket_fetch;
  Pending<api::ApiResult> ticket_change;
  std::string reply_text;
  std::string kept_reply;               // a reply under way; back in the field when it fails
  bool ticket_list_reload_due = false;  // a change ended: the list is fetched again

  // ---- the open device (device page only) ----
  std::optional<std::string> device_id;
  std::string device_title;
  std::size_t device_tab = 0;  // index of device_tab_captions, 0 to 13
  bool record_refreshing = false;  // fetched again after a change: the edit forms wait for the new record

  // command tab
  std::string script_text;
  std::string script_output;
  Pending<api::ApiResult> script_reply;
  // live metrics
  std::vector<MetricSample> metric_samples;  // oldest first, at most 120
  nlohmann::json latest_metrics;             // null before the first event
  std::optional<MonoTime> metrics_requested_at;
  // diagnostics
  Pending<api::ApiResult> diagnostics_reply;
  std::optional<nlohmann::json> diagnostics_result;  // {"error": text} after a failure
  // overview
  float overview_scroll = 0;
  float overview_height = 0;
  bool overview_loaded = false;
  Pending<api::ApiResult> wake_reply;
  std::optional<nlohmann::json> wake_record;
  Pending<api::ApiResult> agent_update_reply;
  std::optional<nlohmann::json> agent_update_record;
  Pending<api::ApiResult> preview_reply;
  std::optional<PagePicture> preview_picture;
  std::string preview_caption;
  bool preview_enlarged = false;
  // files
  kit::TableState file_table;
  Pending<Result<std::vector<FilePlace>>> places_reply;
  std::vector<FilePlace> places;
  Pending<api::ApiResult> listing_reply;
  std::string current_path;
  std::optional<std::string> parent_path;
  std::vector<nlohmann::json> file_entries;
  Pending<Result<std::string>> download_reply;  // the saved file's path
  std::string files_status;

  // ---- safe change ----
  std::string change_script;
  std::string rollback_script;
  std::uint32_t confirm_minutes = 0;  // 0 reads as 5
  SafePhase safe_phase = SafePhase::Idle;
  std::string safe_output;
  std::optional<std::string> guard_label;  // a guard is open while set
  std::optional<MonoTime> rollback_deadline;
  Pending<api::ApiResult> safe_reply;
  Pending<api::ApiResult> probe_reply;
  Pending<api::ApiResult> path_reply;
  std::optional<MonoTime> last_probe_at;
  Reachability device_answers = Reachability::Pending;
  std::optional<std::pair<checks::FindingLevel, std::string>> path_result;
  bool path_check_started = false;
  bool auto_status_done = false;
};

// A fresh state for the page: one not-loaded element per tab, first tab, no device.
DevicePageState new_device_page_state(const PageDescriptor& page);

// ---- the fourteen tabs of the device page ----
inline constexpr std::array<std::string_view, 14> device_tab_captions = {
    "Pregled", "Meritve v živo", "Procesi", "Programi", "Ukaz", "Varna sprememba", "Pregledi",
    "Storitve", "Dnevniki dogodkov", "Datoteke", "Sporočila", "Opombe", "Zgodovina", "Diagnostika"};
inline constexpr std::size_t files_tab = 9;
inline constexpr std::size_t checks_tab = 6;

// The tabs the device page draws itself (the others are tables of the page table).
bool is_custom_device_tab(std::string_view caption);
// The index of a caption, compared exactly; none for any other text.
std::optional<std::size_t> device_tab_index(std::string_view caption);

}  // namespace vv::device
