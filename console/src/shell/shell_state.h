#pragma once
// The main window's state between frames: owned by run_shell for the life of
// the window and lent to every main_frame call. Only the realtime state and
// the channels' sending ends are shared with other threads.
//
// Sections: identity and window; navigation; overlays and dialogs; pages;
// background work and clocks.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "lan/netflow.h"
#include "device/page_state.h"
#include "shell/shown_page.h"
#include "ravik/receiver.h"
#include "settings/settings.h"
#include "fleet/connect_flow.h"
#include "fleet/device_list.h"
#include "fleet/dashboard_model.h"
#include "pages/dialog_state.h"
#include "fleet/fleet_pages.h"
#include "shell/page_requests.h"
#include "fleet/fleet_requests.h"
#include "shell/palette.h"
#include "shell/quick_scan.h"
#include "shell/realtime.h"
#include "admin/tessol_page.h"
#include "base/worker.h"
#include "shell/update_prompt.h"
#include "windows_installations/page_state.h"
#include "network/page_state.h"

namespace vv::shell {

using Clock = std::chrono::steady_clock;

// The mirroring receiver as far as the frame polls it.
struct RavikPanel {
  Pending<api::ApiResult> status_reply;
  std::optional<Clock::time_point> last_status;
  std::optional<std::string> expected_sha256;  // 64 lower-case hex digits
  std::uint64_t expected_size = 0;
  bool offered = false;
  bool started = false;
  ravik::Receiver receiver;
};

// The sidebar's width drag: where the pointer and the width were when it began.
struct SidebarDrag {
  bool active = false;
  float start_x = 0;
  float start_width = 0;
};

// The page last written to the log: sidebar position, device, tab.
struct PageKey {
  std::size_t nav_index = 0;
  std::optional<std::string> device_id;
  std::size_t tab = 0;
  friend bool operator==(const PageKey&, const PageKey&) = default;
};

// The test hooks, read from the environment once at start.
struct TestHooks {
  std::optional<std::string> script;  // KX_TEST_SCRIPT
  std::optional<std::string> page;    // KX_TEST_PAGE
  bool palette = false;               // KX_TEST_PALETTE
  bool walk = false;                  // KX_TEST_WALK
  bool shot_force = false;            // KX_SHOT_FORCE
  lan::NetflowChoice netflow;         // KX_NETFLOW_DEVICE, KX_NETFLOW_IP
};

// A "wheel" step: the notches and the point (DIPs) the next frame sees them turn at.
struct TestWheel {
  float x = 0, y = 0;
  float notches = 0;
};

struct ShellState {
  // ---- identity and window ----
  api::Client client;
  settings::Settings* user_settings = nullptr;  // borrowed from start-up, changed in place
  HWND window = nullptr;
  bool mica = false;
  bool animations = true;
  nlohmann::json user;
  std::string user_name;  // "username", shown when there is no display name
  std::string display_name;
  std::string role_caption;
  std::string server_host;
  bool signed_out = false;

  // ---- navigation ----
  std::size_t nav_index = 0;           // position in nav_table
  std::ptrdiff_t last_nav_index = -1;  // the first frame counts as a page change
  bool reveal_nav_entry = false;
  std::vector<std::string> folded_sections;
  float sidebar_scroll = 0;
  float sidebar_content_height = 0;
  SidebarDrag sidebar_drag;
  bool settings_dirty = false;
  bool add_computer_requested = false;
  bool recordings_requested = false;  // the recordings button; the recordings list takes it

  // ---- overlays and dialogs ----
  PaletteState palette;                       // Ctrl+K, the header's search field, KX_TEST_PALETTE; open while its query is present
  std::optional<std::string> view_name_edit;  // present while the saved-views panel is open
  pages::DialogQueue dialog;
  std::optional<NetPageRequest> network_request;  // taken by the dialog step once the slot is idle
  std::string pending_error;
  std::vector<nlohmann::json> notifications;
  std::size_t unread_notifications = 0;
  Pending<api::ApiResult> notifications_reply;
  bool notifications_requested = false;
  bool notifications_open = false;

  // ---- pages ----
  RavikPanel ravik_panel;
  admin::TessolPageState tessol_page;  // "Kamere", with its camera window
  fleet::DeviceListState device_list;
  bool device_list_refresh_due = false;
  Clock::time_point device_list_refreshed_at{};
  std::optional<nlohmann::json> dashboard;
  fleet::DashboardView dashboard_view;
  Pending<api::ApiResult> dashboard_reply, alerts_reply, jobs_reply;
  std::optional<Clock::time_point> monitor_fetched_at;
  std::vector<nlohmann::json> alerts, jobs;
  std::string home_search;
  // The table-page slot: a table-driven page, or the device page when it has a device.
  std::optional<ShownPage> device_page;
  device::DeviceViewCache device_views;  // the devices shown lately, lent to the device page
  std::optional<nlohmann::json> device_record;
  Pending<api::ApiResult> device_details_reply;
  PageRequests page_requests;  // filled by this frame's page, acted on after it
  bool installations_reload_due = false;  // the installations page fetches its requests again
  windows_installations::PageState installations_page;  // "Namestitve", kept while the main window lives
  network::NetworkPageState network_page;  // "Omrežje", kept while the main window lives
  SharedRealtime realtime;
  std::uint8_t shown_hub_status = 0;
  std::optional<PageKey> last_page_key;  // none: the first frame logs
  Clock::time_point page_shown_at{};

  // ---- connecting to a device ----
  fleet::ConnectState connect;
  std::optional<fleet::NewDeviceDecision> new_device_decision;  // shown once the dialog slot is idle

  // ---- background work and clocks ----
  UpdatePrompt update;  // the periodic check (first one 900 s after the start) and a pending installation

  // ---- the scripted test runner ----
  TestHooks test_hooks;
  std::deque<std::string> test_script;  // steps still to run
  Clock::time_point test_step_clock{};
  std::optional<std::string> test_capture;  // path of a pending dump
  bool test_capture_armed = false;
  std::vector<std::string> test_drawn_texts;
  std::vector<std::uint64_t> test_targets;  // widget ids of the last gallery
  std::optional<TestWheel> test_wheel;      // given to the next frame's input
  std::deque<std::size_t> test_walk;        // sidebar positions still to visit
  Clock::time_point test_walk_clock{};
};

// The fields of the start that need no window: user, captions, host, clocks.
// The main window's part in a connect: the client, the window, the picture
// settings, the dialog slot and the failure line.
fleet::ConnectFrame connect_frame(ShellState& s);

void init_shell_state(ShellState& s, api::Client client, settings::Settings& settings, Clock::time_point now);

// The user's first role as a caption; empty when "roles" is missing, empty or not texts.
std::string first_role_caption(const nlohmann::json& user);
// The base address without every leading "https://", then "http://", cut before ":".
std::string host_of_base(std::string_view base);
// The composition rule: build 22621 or later, unless RUVEDIRADORUZ_NO_MICA is exactly "1".
bool backdrop_on(std::optional<std::uint32_t> build, std::optional<std::string> no_mica);
// Elements of a notification array whose "read" is false.
std::size_t count_unread(const nlohmann::json& notifications);

// The receiver status reply applied to the panel: true when the receiver is to be started.
bool apply_receiver_status(RavikPanel& panel, const api::ApiResult& reply);

// The four sections folded when the setting was never stored.
std::vector<std::string> default_collapsed_sections();

}  // namespace vv::shell
