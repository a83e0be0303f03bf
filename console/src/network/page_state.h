#pragma once
// The state of the page "Omrežje", kept by the shell while the main window
// lives: the sites and the chosen site's devices, the sketch, the side panel's
// editors, the running requests and the tunnels.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "base/worker.h"
#include "lan/device_tunnel.h"
#include "lan/site_requests.h"
#include "lan/sketch_layout.h"

namespace vv::network {

// What the page asks the shell for: work behind a modal dialog of its own.
struct NetPageRequest {
  enum Kind { QuickScan, DeleteSite, RemoveDevice, RecordConsent };
  Kind kind = QuickScan;
  std::string site_id;
  std::string site_name;
  std::string device_id;
  std::string device_name;
};

struct Offset {
  float x = 0, y = 0;
};

struct LastTunnel {
  std::string device_id;
  std::string device_name;
  std::int64_t port = 0;
  std::string address;
};

struct NetworkPageState {
  std::optional<std::size_t> selected_device;
  Pending<lan::SitesFetchResult> sites_rx;
  Pending<api::ApiResult> action_rx;
  std::string action_done_text;  // the running action's success message, shown once it succeeded
  std::string action_site_id;    // the site the running action or save is for
  Pending<api::ApiResult> web_rx;
  std::string web_site_id;  // the site of the running web page open
  lan::DeviceTunnelState tunnel;  // tunnel_rx, the requested device and port, the registry
  nlohmann::json sites = nlohmann::json::array();
  nlohmann::json devices = nlohmann::json::array();
  lan::Sketch sketch;
  std::string search;
  std::string name_edit, note_edit;
  std::string custom_port;
  std::string status;
  std::optional<LastTunnel> last_tunnel;
  bool winbox_failed = false;
  std::size_t selected_site = 0;
  // A site to choose once a fetch lists it (a quick scan's new site); the next sites fetch asks for it.
  std::optional<std::string> site_to_select;
  Offset pan;
  bool dragging = false;
  Offset drag_last;
  float zoom = 1.0f;
  float sites_scroll = 0;
  float panel_scroll = 0;
  float page_scroll = 0, page_scroll_max = 0;
  bool sketch_only = false;
  bool fetched = false;
};

}  // namespace vv::network
