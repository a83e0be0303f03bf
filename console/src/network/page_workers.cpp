/*
 * Starts the page's background requests and applies their answers to the page state on a later
 * frame. A start function copies what its worker needs into the request, so later clicks and
 * typing cannot change it, and run_device_tool empties the slots and hands the answers on. Ids
 * noted at the start, not the current selection, decide which site a consent question is about. A
 * successful site action fetches the sites again, and a new device list goes through set_devices,
 * which keeps sketch and selection in step with it.
 */
#include "network/page_workers.h"

#include <utility>

#include "base/json_fields.h"
#include "lan/site_records.h"
#include "lan/tool_texts.h"
#include "network/tool_launch.h"

namespace vv::network {
namespace {

using json = nlohmann::json;

// selected_site returns a reference, so its "none" answer must be an object that outlives the
// call.
const json null_value;

// The leading "!" sets a failure apart from a plain notice in the status text.
void note_start_failure(NetworkPageState& s, const Status& started) {
  if (!started) s.status = "!" + started.error().message;
}

// A refused request of a site without consent asks for the customer's
// statement for that site, also when another site is selected meanwhile; a
// site no longer listed is asked for no more.
void ask_for_consent(NetworkPageState& s, const Error& e, const std::string& site_id,
                     std::optional<NetPageRequest>& request) {
  if (e.code != lan::consent_missing_code) return;
  for (const json& site : s.sites)
    if (const std::string* id = json_field_string(site, "id"); id && *id == site_id) {
      request = NetPageRequest{NetPageRequest::RecordConsent, site_id, json_field_text(site, "name"), {}, {}};
      return;
    }
}

void apply_sites(NetworkPageState& s, lan::SitesFetchResult result) {
  // This fetch asked for the new site: its detail chooses the row, and a failed
  // fetch leaves the selection to the technician.
  s.site_to_select.reset();
  if (!result) {
    // The old list, devices and selection stay on the page when the fetch fails.
    s.status = "!" + result.error().message;
    return;
  }
  lan::SitesFetch fetched = std::move(result).value();
  s.sites = std::move(fetched.sites);
  json devices = json::array();
  if (fetched.detail) {
    // The row is found again by id because its index may have moved: a site formerly at 2 and now
    // listed at 3 sets selected_site to 3.
    const std::string chosen = lan::site_detail_id(*fetched.detail);
    if (!chosen.empty())
      for (std::size_t i = 0; i < s.sites.size(); ++i)
        if (const std::string* id = json_field_string(s.sites[i], "id"); id && *id == chosen) {
          s.selected_site = i;
          break;
        }
    devices = lan::site_devices(*fetched.detail);
  }
  // A shorter list pulls the index back to its last row: index 4 with three sites becomes 2, and
  // an empty list gives 0.
  if (s.selected_site >= s.sites.size()) s.selected_site = s.sites.empty() ? 0 : s.sites.size() - 1;
  // Without a detail this passes an empty array, which also clears the sketch and closes the side
  // panel.
  set_devices(s, std::move(devices));
}

void apply_action(NetworkPageState& s, HWND window, const api::Client& client, api::ApiResult result,
                  std::optional<NetPageRequest>& request) {
  // Taken out before the result is checked, so a failed action drops its success text too and no
  // later action can show it.
  std::string done = std::exchange(s.action_done_text, std::string());
  if (!result) {
    s.status = "!" + result.error().message;
    ask_for_consent(s, result.error(), s.action_site_id, request);
    return;
  }
  if (!done.empty()) s.status = std::move(done);
  // A numeric "found" replaces the success text set just above; 12 gives "Pregled končan: najdenih
  // naprav 12."
  if (const json* found = json_field(*result, "found"); found && found->is_number())
    s.status = "Pregled končan: najdenih naprav " + found->dump() + ".";
  start_sites_fetch(s, window, client);
}

}  // namespace

const json& selected_site(const NetworkPageState& s) {
  // The reference returned below points into s.sites and must not be kept across a new site list.
  if (!s.sites.is_array() || s.selected_site >= s.sites.size()) return null_value;
  return s.sites[s.selected_site];
}

std::optional<std::string> selected_site_id(const NetworkPageState& s) {
  if (const std::string* id = json_field_string(selected_site(s), "id")) return *id;
  return std::nullopt;
}

void start_sites_fetch(NetworkPageState& s, HWND window, const api::Client& client) {
  // A site waiting to be chosen goes before the selected one; with neither, the fetch gets no id.
  const std::optional<std::string> id = s.site_to_select ? s.site_to_select : selected_site_id(s);
  note_start_failure(s, start_request(s.sites_rx, window, [client, id] {
                       return lan::fetch_sites(client, id);
                     }));
}

void pick_site(NetworkPageState& s, std::size_t index, HWND window, const api::Client& client) {
  // The former site's devices would otherwise be shown, and opened, under the new site until its reply.
  if (index != s.selected_site) set_devices(s, json::array());
  // Set only after the comparison above, which needs the former index.
  s.selected_site = index;
  s.site_to_select.reset();  // the technician's choice wins over a quick scan's new site
  start_sites_fetch(s, window, client);
}

void reload_sites_after_job(NetworkPageState& s, HWND window, const api::Client& client, std::string notice,
                            std::optional<std::string> new_site) {
  if (!notice.empty()) s.status = std::move(notice);
  // Must be set before the fetch below, which reads it; without a new site, one already waiting
  // stays.
  if (new_site) s.site_to_select = std::move(new_site);
  start_sites_fetch(s, window, client);
}

void start_site_request(NetworkPageState& s, HWND window, const api::Client& client, const std::string& site_id,
                        const std::string& action, std::optional<json> body) {
  // Drops the text of an earlier action, so a caller with a success message has to set it after
  // this call.
  s.action_done_text.clear();
  s.action_site_id = site_id;
  note_start_failure(s, start_request(s.action_rx, window, [client, site_id, action, body = std::move(body)] {
                       return lan::site_action(client, site_id, action, body);
                     }));
}

void start_site_disable(NetworkPageState& s, HWND window, const api::Client& client, const std::string& site_id) {
  s.action_done_text.clear();
  s.action_site_id = site_id;
  note_start_failure(s, start_request(s.action_rx, window, [client, site_id] { return lan::site_disable(client, site_id); }));
}

void start_device_save(NetworkPageState& s, HWND window, const api::Client& client, const json& device) {
  s.action_done_text.clear();
  // Kept for the consent question should the save be refused; empty when no site is selected.
  s.action_site_id = selected_site_id(s).value_or(std::string());
  // Built now from the editors' text, so typing during the save does not alter what is sent.
  json body = lan::device_save_body(device, s.name_edit, s.note_edit);
  note_start_failure(s, start_request(s.action_rx, window,
                                      [client, site = selected_site_id(s).value_or(std::string()),
                                       dev = json_field_text(device, "id"), body = std::move(body)] {
                                        return lan::save_site_device(client, site, dev, body);
                                      }));
}

// Both kinds of request write to the same tunnel note, so either one counts as pending.
bool tool_request_pending(const NetworkPageState& s) { return s.web_rx.busy() || s.tunnel.tunnel_rx.busy(); }

void start_web_open(NetworkPageState& s, HWND window, const api::Client& client, const json& device, std::int64_t port) {
  if (tool_request_pending(s)) return;
  const std::optional<std::string> site = selected_site_id(s);
  const std::string* dev = json_field_string(device, "id");
  if (!site || !dev) return;
  // Written before the start so that a failed start can replace it with its own message.
  s.tunnel.tunnel_note = "Odpiram spletno stran …";
  s.web_site_id = *site;
  const Status started = start_request(s.web_rx, window, [client, site = *site, dev = *dev, port] {
    return lan::open_web_request(client, site, dev, port);
  });
  if (!started) s.tunnel.tunnel_note = started.error().message;
}

void start_tunnel_open(NetworkPageState& s, HWND window, const api::Client& client, const json& device,
                       std::int64_t port) {
  // The slot going from idle to busy is the sign that this call started a request; if it was busy
  // already or stays idle, the last tunnel is kept.
  const bool was_pending = s.tunnel.tunnel_rx.busy();
  lan::start_device_tunnel(s.tunnel, s.web_rx.busy(), window, client, selected_site(s), device, port);
  // The request clears the last tunnel; the page's record of it goes with it.
  if (!was_pending && s.tunnel.tunnel_rx.busy()) s.last_tunnel.reset();
}

void set_devices(NetworkPageState& s, json devices) {
  s.devices = devices.is_array() ? std::move(devices) : json::array();
  // Sketch nodes refer to devices by index, so the sketch is rebuilt and the selection dropped
  // whenever the list changes.
  s.sketch = lan::build_sketch(s.devices);
  s.selected_device.reset();
}

void select_site_device(NetworkPageState& s, std::size_t device) {
  // An index outside the current list is ignored and leaves the panel as it is.
  if (device >= s.devices.size()) return;
  s.selected_device = device;
  s.name_edit = json_field_text(s.devices[device], "name");
  s.note_edit = json_field_text(s.devices[device], "notes");
  s.custom_port.clear();
  s.tunnel.tunnel_note.clear();
  s.panel_scroll = 0;
}

void run_device_tool(NetworkPageState& s, HWND window, const api::Client& client, const settings::Settings& settings,
                     std::optional<NetPageRequest>& request) {
  // Taken before the action's answer, because a successful action starts a new fetch in this same
  // slot.
  if (std::optional<lan::SitesFetchResult> sites = s.sites_rx.take()) apply_sites(s, std::move(*sites));
  if (std::optional<api::ApiResult> action = s.action_rx.take())
    apply_action(s, window, client, std::move(*action), request);
  if (std::optional<api::ApiResult> web = s.web_rx.take()) {
    // The error is read before the next line moves the reply away.
    if (!*web) ask_for_consent(s, web->error(), s.web_site_id, request);
    apply_web_reply(s, client, std::move(*web));
  }
  if (std::optional<lan::TunnelOutcome> tunnel = s.tunnel.tunnel_rx.take()) {
    if (!*tunnel) ask_for_consent(s, tunnel->error(), s.tunnel.requested_site_id, request);
    apply_tunnel_outcome(s, settings, std::move(*tunnel));
  }
}

}  // namespace vv::network
