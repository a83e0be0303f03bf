#pragma once
// A tunnel asked for from the network page: consent and enabling, then the
// listener and its probe, on a worker that wakes the page's window.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "base/worker.h"
#include "lan/tunnel.h"

namespace vv::lan {

using TunnelOutcome = Result<TunnelInfo>;

struct DeviceTunnelState {
  Pending<TunnelOutcome> tunnel_rx;
  std::int64_t requested_port = 0;
  std::string requested_site_id;
  std::string requested_device_id;
  std::string requested_device_name;
  std::shared_ptr<TunnelRegistry> tunnels;  // made by the first request
  std::optional<TunnelOutcome> last_tunnel;
  std::string tunnel_note;
};

// Starts the request unless one (or an open-web request) is pending or the
// ids are not texts; returns at once.
void start_device_tunnel(DeviceTunnelState& state, bool web_pending, HWND window, const api::Client& client,
                         const nlohmann::json& site, const nlohmann::json& device, std::int64_t port);
// The worker's work.
TunnelOutcome device_tunnel_outcome(const api::Client& client, const std::shared_ptr<TunnelRegistry>& registry,
                                    const std::string& site_id, const std::string& device_id, std::int64_t port);

}  // namespace vv::lan
