/*
 * Sends the REST requests for network sites and returns each reply or its error. Requests about
 * one site go through send, which fills the path pattern by way of site_path before it calls
 * api::request. site_action and open_web_request first pass ensure_site_consent, which reads the
 * site from the server again, so a consent shown earlier in a list is never relied on. Nothing is
 * kept between calls.
 */
#include "lan/site_requests.h"

#include "api/request_path.h"
#include "base/json_fields.h"

namespace vv::lan {
namespace {

// A path that cannot be filled returns its error before any request goes out. The body is only
// borrowed for the call; null means a request without one.
api::ApiResult send(const api::Client& client, std::string_view method, std::string_view pattern,
                    const std::string& site_id, const std::string& device_id = {},
                    const nlohmann::json* body = nullptr) {
  auto path = site_path(pattern, site_id, device_id);
  if (!path) return std::move(path).error();
  return api::request(client, method, *path, body);
}

}  // namespace

// Any placeholder other than "device" gets the site id. The pattern
// "/api/network-sites/{site}/devices/{device}" with the ids "a" and "b" gives
// "/api/network-sites/a/devices/b".
Result<std::string> site_path(std::string_view pattern, const std::string& site_id, const std::string& device_id) {
  return api::fill_path(pattern, [&](std::string_view name) {
    return std::optional<std::string>(name == "device" ? device_id : site_id);
  });
}

bool is_https_port(std::int64_t port) {
  return port == 443 || port == 4443 || port == 5001 || port == 8443 || port == 9443;
}

// Two requests in a row: when the second one fails, the list already read is dropped and the
// caller gets only the error.
SitesFetchResult fetch_sites(const api::Client& client, const std::optional<std::string>& chosen_id) {
  api::ApiResult list = api::request(client, "GET", "/api/network-sites");
  if (!list) return std::move(list).error();
  SitesFetch out;
  if (list->is_array()) out.sites = std::move(*list);
  // Points into out.sites, so the list must not change until the id has been used.
  const nlohmann::json* chosen = nullptr;
  if (chosen_id)
    for (const nlohmann::json& s : out.sites)
      if (const std::string* id = json_field_string(s, "id"); id && *id == *chosen_id) {
        chosen = &s;
        break;
      }
  // A chosen site that has left the list falls back to the first one.
  if (!chosen && !out.sites.empty()) chosen = &out.sites.front();
  const std::string* id = chosen ? json_field_string(*chosen, "id") : nullptr;
  // An empty list, or a site without an id text, is still a success: the list comes back with no
  // detail.
  if (!id) return out;
  api::ApiResult detail = send(client, "GET", "/api/network-sites/{site}", *id);
  if (!detail) return std::move(detail).error();
  out.detail = std::move(*detail);
  return out;
}

Status ensure_site_consent(const api::Client& client, const std::string& site_id, bool also_enable) {
  api::ApiResult site = send(client, "GET", "/api/network-sites/{site}", site_id);
  if (!site) return std::move(site).error();
  const std::string* consent = json_field_string(*site, "consentMethod");
  // A missing consent method and an empty one count the same. The code set below lets a caller
  // tell this case from a failed request.
  if (!consent || consent->empty()) {
    Error e = make_error(consent_missing_text);
    e.code = consent_missing_code;
    return e;
  }
  if (!also_enable) return {};
  // The enabled flag comes from a fresh read. When it is already set, no enable request is sent.
  api::ApiResult again = send(client, "GET", "/api/network-sites/{site}", site_id);
  if (!again) return std::move(again).error();
  if (json_field_flag(*again, "enabled")) return {};
  const nlohmann::json body = {{"enabled", true}};
  api::ApiResult enabled = send(client, "POST", "/api/network-sites/{site}/enable", site_id, {}, &body);
  if (!enabled) return std::move(enabled).error();
  return {};
}

// The statement is trimmed before it is sent, and one of blanks only fails without a request. For
// " ok\n" first is 1 and last is 2, so two characters go out.
api::ApiResult record_site_consent(const api::Client& client, const std::string& site_id, const std::string& statement) {
  const auto first = statement.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return make_error(statement_missing_text);
  const auto last = statement.find_last_not_of(" \t\r\n");
  const nlohmann::json body = {{"by", statement.substr(first, last - first + 1)}, {"method", "written"}};
  return send(client, "POST", "/api/network-sites/{site}/consent", site_id, {}, &body);
}

api::ApiResult site_action(const api::Client& client, const std::string& site_id, const std::string& action,
                           const std::optional<nlohmann::json>& body) {
  // The action becomes part of the path pattern, so only these three words may reach it.
  if (action != "enable" && action != "check" && action != "scan") return make_error("Neznano dejanje omrežja.");
  // "enable" asks for the consent check alone: enabling here as well would send a second enable
  // request ahead of the one with the caller's body.
  if (Status ok = ensure_site_consent(client, site_id, action != "enable"); !ok) return std::move(ok).error();
  return send(client, "POST", "/api/network-sites/{site}/" + action, site_id, {}, body ? &*body : nullptr);
}

// Uses the enable path with a false flag and skips the consent step, so scanning can be switched
// off for a site without consent too.
api::ApiResult site_disable(const api::Client& client, const std::string& site_id) {
  const nlohmann::json body = {{"enabled", false}};
  return send(client, "POST", "/api/network-sites/{site}/enable", site_id, {}, &body);
}

api::ApiResult open_web_request(const api::Client& client, const std::string& site_id, const std::string& device_id,
                                std::int64_t port) {
  if (Status ok = ensure_site_consent(client, site_id, true); !ok) return std::move(ok).error();
  const nlohmann::json body = {{"https", is_https_port(port)}, {"port", port}};
  return send(client, "POST", "/api/network-sites/{site}/devices/{device}/open-web", site_id, device_id, &body);
}

api::ApiResult save_site_device(const api::Client& client, const std::string& site_id, const std::string& device_id,
                                const nlohmann::json& body) {
  return send(client, "PUT", "/api/network-sites/{site}/devices/{device}", site_id, device_id, &body);
}

}  // namespace vv::lan
