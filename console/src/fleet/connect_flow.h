#pragma once
// From a page's connect request to a session window: the connect request on a
// worker, its progress and failure texts, and the "device_busy" answer that
// turns into asking the technician who holds the device (the join request).
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "base/result.h"
#include "base/worker.h"
#include "kit/ui.h"
#include "fleet/fleet_requests.h"
#include "pages/dialog_state.h"

namespace vv::fleet {

// The connect under way: the device asked for and the reply awaited.
struct ConnectState {
  std::string device_name;
  std::string device_id;
  Pending<api::ApiResult> reply;
};

// What a connect uses of the main window.
struct ConnectFrame {
  const api::Client& client;
  HWND window = nullptr;
  std::int64_t quality = 100;  // the session's picture settings
  std::int64_t fps = 60;
  pages::DialogQueue& dialog;  // the join question waits its turn here
  std::string& failure;        // the failure the frame shows; a new connect empties it
};

// The connect worker and the session opener; tests replace both.
struct ConnectSeams {
  std::function<Status(Pending<api::ApiResult>& slot, const std::string& device_id)> start;  // empty: remote::request_connect on a worker
  // empty: remote::open_session_window with the settings' quality and fps and the sign-in generation
  std::function<void(nlohmann::json description, const std::string& name, const std::string& id)> open;
};

// Step 1 of a connect: a request while no reply is awaited starts one with
// its progress toast; one that comes while a reply is awaited is dropped.
void start_connect(ConnectState& c, const ConnectFrame& f, kit::Ui& ui, const pages::ConnectRequest& request,
                   const ConnectSeams& seams = {});
// A connect after the other technician allowed it: no progress toast, and it
// replaces a reply still awaited.
void connect_again(ConnectState& c, const ConnectFrame& f, kit::Ui& ui, std::string device_id, std::string label,
                   const ConnectSeams& seams = {});
// Each frame: the page's request, then the reply when it has arrived.
void connect_step(ConnectState& c, const ConnectFrame& f, kit::Ui& ui, std::optional<pages::ConnectRequest> request,
                  const ConnectSeams& seams = {});

// The failure text of a connect.
std::string connect_failure_text(const std::string& label, const Error& error);
// The toast of a connect asked for a device whose record has no "id".
std::string connect_without_id_text(const std::string& label);
bool is_device_busy(const Error& error);

}  // namespace vv::fleet
