#pragma once
// The requests of network sites: the list with the chosen site's details,
// site actions behind the consent and enabling step, open-web, device saves
// and the explicit recording of the customer's written consent. Each call
// blocks: run it on a worker thread.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/api.h"

namespace vv::lan {

// The error code of a site without recorded consent: the technician records
// the customer's statement first (record_site_consent), never the program.
inline constexpr const char* consent_missing_code = "consent_missing";
inline constexpr const char* consent_missing_text =
    "Stranka za to omrežje še ni privolila v pregled. Vpišite njeno pisno izjavo in jo potrdite.";
inline constexpr const char* statement_missing_text = "Vpišite pisno izjavo stranke.";

struct SitesFetch {
  nlohmann::json sites = nlohmann::json::array();
  std::optional<nlohmann::json> detail;
};
using SitesFetchResult = Result<SitesFetch>;

// The site list and the details of the site with chosen_id (else the first).
SitesFetchResult fetch_sites(const api::Client& client, const std::optional<std::string>& chosen_id);
// Fails without consent; with also_enable, switches scanning on when it is off.
Status ensure_site_consent(const api::Client& client, const std::string& site_id, bool also_enable);
// The customer's written statement, as the technician typed and confirmed it.
api::ApiResult record_site_consent(const api::Client& client, const std::string& site_id, const std::string& statement);
// "enable", "check" or "scan" behind the consent step ("enable" without enabling first).
api::ApiResult site_action(const api::Client& client, const std::string& site_id, const std::string& action,
                           const std::optional<nlohmann::json>& body);
// Switching scanning off: the plain request.
api::ApiResult site_disable(const api::Client& client, const std::string& site_id);
api::ApiResult open_web_request(const api::Client& client, const std::string& site_id, const std::string& device_id,
                                std::int64_t port);
api::ApiResult save_site_device(const api::Client& client, const std::string& site_id, const std::string& device_id,
                                const nlohmann::json& body);
// A path with the site (and device) ids as percent-encoded segments.
Result<std::string> site_path(std::string_view pattern, const std::string& site_id, const std::string& device_id = {});
bool is_https_port(std::int64_t port);

}  // namespace vv::lan
