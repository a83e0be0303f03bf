#pragma once
// The page's requests: each starts one worker that answers through its slot of
// the page state and wakes the window; a later frame takes the answer.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "network/page_state.h"
#include "settings/settings.h"

namespace vv::network {

// The selected site's object (null when none) and its "id" text (none when missing).
const nlohmann::json& selected_site(const NetworkPageState& s);
std::optional<std::string> selected_site_id(const NetworkPageState& s);

// The site list with the details of the selected site (else the first).
void start_sites_fetch(NetworkPageState& s, HWND window, const api::Client& client);
// A click on a site row: that site is selected and its devices fetched; another
// site shows no devices until they come.
void pick_site(NetworkPageState& s, std::size_t index, HWND window, const api::Client& client);
// After a network job: its notice (when not empty) and the sites fetched again,
// choosing the new site (a quick scan's) once the list names it.
void reload_sites_after_job(NetworkPageState& s, HWND window, const api::Client& client, std::string notice,
                            std::optional<std::string> new_site);
// "enable", "check" or "scan" behind the consent step; replaces a running action.
void start_site_request(NetworkPageState& s, HWND window, const api::Client& client, const std::string& site_id,
                        const std::string& action, std::optional<nlohmann::json> body);
// Switching scanning off: the plain request, in the action slot.
void start_site_disable(NetworkPageState& s, HWND window, const api::Client& client, const std::string& site_id);
// The panel's device save, in the action slot.
void start_device_save(NetworkPageState& s, HWND window, const api::Client& client, const nlohmann::json& device);
// The device's web page through the server (port 0: the device's own choice);
// nothing while a web page or a tunnel is being opened.
void start_web_open(NetworkPageState& s, HWND window, const api::Client& client, const nlohmann::json& device,
                    std::int64_t port);
// A tunnel to the device's port; nothing while a web page or a tunnel is being opened.
void start_tunnel_open(NetworkPageState& s, HWND window, const api::Client& client, const nlohmann::json& device,
                       std::int64_t port);
bool tool_request_pending(const NetworkPageState& s);

// The page's step of every frame: applies the sites fetch, the site action,
// the web page and the tunnel answers, and starts the tools. A site that has no
// recorded consent yet leaves the consent request for the shell.
void run_device_tool(NetworkPageState& s, HWND window, const api::Client& client, const settings::Settings& settings,
                     std::optional<NetPageRequest>& request);

// The sketch and the side panel follow a new device list.
void set_devices(NetworkPageState& s, nlohmann::json devices);
// Opens the side panel for the device (an index inside `devices`).
void select_site_device(NetworkPageState& s, std::size_t device);

}  // namespace vv::network
