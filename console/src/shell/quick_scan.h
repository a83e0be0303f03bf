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

namespace vv::shell {

// What the dialog step takes when the slot is idle; only the quick scan has a caller in this build.
enum class NetPageRequest { QuickScan };

inline constexpr const char* quick_scan_job_kind = "quick";
inline constexpr std::string_view quick_scan_default_statement = "pisna izjava stranke (hrani Velostran IT servis)";
inline constexpr std::string_view quick_scan_done_text =
    "Lokacija je ustvarjena. Ko stranka privoli, pritisnite »Preglej zdaj«.";

// The form "Preglej omrežje računalnika": a choice of the computers that are not
// "Offline" (in their order) and the written statement for older installations.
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

// The network request, taken when the slot is idle: the quick scan fetches the
// fleet for its computer choice.
void take_network_request(kit::Ui& ui, pages::DialogQueue& slot, const pages::DialogContext& ctx,
                          std::optional<NetPageRequest>& request);

}  // namespace vv::shell
