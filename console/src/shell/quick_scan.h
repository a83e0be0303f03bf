#pragma once
// The quick network scan: the technician picks the customer computer that
// scans its network, and the server makes a network site for it. The network
// tools' page hands the request over; the palette's action "quick" too.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "kit/dialog.h"
#include "kit/ui.h"
#include "pages/dialog_flow.h"
#include "pages/dialog_state.h"
#include "pages/jobs.h"
#include "network/page_state.h"

namespace vv::shell {

// What the network page (or the palette) asks for: taken when the slot is idle.
using NetPageRequest = network::NetPageRequest;

inline constexpr const char* quick_scan_job_kind = "quick";
inline constexpr const char* network_job_kind = "net";
inline constexpr const char* consent_job_kind = "consent";
inline constexpr std::string_view quick_scan_done_text =
    "Lokacija je ustvarjena. Ko stranka privoli, pritisnite »Preglej zdaj«.";

// The form "Preglej omrežje računalnika": a choice of the computers that are not
// "Offline" (in their order) and the written statement for older installations,
// empty and required: the technician types what the customer stated.
kit::Dialog quick_scan_dialog(std::span<const nlohmann::json> computers);
// The form with its job maker and the kind "quick", for the dialog slot.
pages::dialog::JobConfirm draw_quick_scan_picker(api::Client client, std::span<const nlohmann::json> computers);

struct QuickNetworkSite {
  std::string device_id;
  std::string written;
};
// Field 0 unchanged as the device, field 1 trimmed as the statement.
QuickNetworkSite quick_network_site_request(const std::vector<kit::DialogField>& fields);
nlohmann::json quick_network_site_body(const QuickNetworkSite& site);
// POST "/api/network-sites/quick".
api::ApiResult quick_network_site_job(const api::Client& client, const QuickNetworkSite& site);
pages::JobBox make_quick_network_site_job(api::Client client, const std::vector<kit::DialogField>& fields);

// The fleet is being fetched for the quick network scan's computer choice.
struct LoadingDevices {
  Pending<api::ApiResult> reply;
};
pages::DialogState step_flow(kit::Ui& ui, const pages::DialogContext& ctx, pages::DialogEffects& fx, LoadingDevices d);

// DELETE "/api/network-sites/{id}" and "/api/network-sites/{id}/devices/{device}".
api::ApiResult delete_network_site_job(const api::Client& client, const std::string& site_id);
api::ApiResult remove_site_device_job(const api::Client& client, const std::string& site_id, const std::string& device_id);

// The confirmations of deleting a site and removing a device, and the form that
// records a site's written consent, each with its job.
pages::dialog::JobConfirm delete_site_confirm(api::Client client, const NetPageRequest& request);
pages::dialog::JobConfirm remove_device_confirm(api::Client client, const NetPageRequest& request);
pages::dialog::JobConfirm record_consent_form(api::Client client, const NetPageRequest& request);

// The network request, taken when the slot is idle: the quick scan fetches the
// fleet for its computer choice; the others open their dialog.
void take_network_request(kit::Ui& ui, pages::DialogQueue& slot, const pages::DialogContext& ctx,
                          std::optional<NetPageRequest>& request);

}  // namespace vv::shell
