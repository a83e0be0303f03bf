/*
 * Opens a tunnel to a device without blocking the caller. start_device_tunnel records what was
 * asked for in the state and hands the slow part to start_request, whose job runs
 * device_tunnel_outcome: site consent first, then the listener. The result is meant for tunnel_rx,
 * which also blocks a second request while it is busy.
 */
#include "lan/device_tunnel.h"

#include "base/json_fields.h"
#include "lan/site_records.h"
#include "lan/site_requests.h"

namespace vv::lan {

TunnelOutcome device_tunnel_outcome(const api::Client& client, const std::shared_ptr<TunnelRegistry>& registry,
                                    const std::string& site_id, const std::string& device_id, std::int64_t port) {
  if (Status ok = ensure_site_consent(client, site_id, true); !ok) return std::move(ok).error();
  return open_tunnel_listener(registry, site_id, device_id, port, false);
}

void start_device_tunnel(DeviceTunnelState& state, bool web_pending, HWND window, const api::Client& client,
                         const nlohmann::json& site, const nlohmann::json& device, std::int64_t port) {
  if (web_pending || state.tunnel_rx.busy()) return;
  const std::string* site_id = json_field_string(site, "id");
  const std::string* device_id = json_field_string(device, "id");
  if (!site_id || !device_id) return;
  // The registry is made once and reused, so a client passed in a later call does not replace the
  // one it holds.
  if (!state.tunnels) state.tunnels = std::make_shared<TunnelRegistry>(client);
  state.requested_site_id = *site_id;
  state.requested_device_id = *device_id;
  state.requested_device_name = device_display_name(device);
  state.last_tunnel.reset();
  state.tunnel_note = "Odpiram tunel in preverjam napravo …";
  state.requested_port = port;
  // The job captures copies of the ids and its own share of the registry, so it depends on neither
  // the JSON records nor the state staying alive.
  Status started = start_request(state.tunnel_rx, window,
                                 [client, registry = state.tunnels, site = *site_id, dev = *device_id, port] {
                                   return device_tunnel_outcome(client, registry, site, dev, port);
                                 });
  // The panel shows the note as it is: no error mark.
  if (!started) state.tunnel_note = started.error().message;
}

}  // namespace vv::lan
