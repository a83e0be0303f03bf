/*
 * Turns the customer JSON of a reply into list rows, narrows them by search text and decides
 * whether a sign-in link may be opened. tessol_customer_list unpacks the reply into a vector,
 * which next_tessol_customer_row then walks one match per call, its position kept in the caller's
 * filter. JSON of an unexpected shape gives an empty result, not an error.
 */
#include "admin/tessol_rules.h"

#include "base/unicode_case.h"
#include "net/url.h"
#include "product_config.h"

namespace vv::admin {
namespace {

// Lower-cases only the text, so the query must arrive in lower case: "Ana" as a query would not
// find "Ana".
bool holds(std::string_view text, std::string_view lower_query) {
  return lower_query.empty() || unicode_lower(text).find(lower_query) != std::string::npos;
}

}  // namespace

std::optional<TessolCustomerRow> tessol_customer_row(const nlohmann::json& customer) {
  if (!customer.is_object()) return std::nullopt;
  const auto id = customer.find("id");
  if (id == customer.end() || !id->is_string()) return std::nullopt;
  TessolCustomerRow row{id->get<std::string>(), "Stranka", ""};
  if (const auto name = customer.find("name"); name != customer.end() && name->is_string())
    row.title = name->get<std::string>();
  if (const auto company = customer.find("companyName"); company != customer.end() && company->is_string())
    row.subtitle = company->get<std::string>();
  else if (const auto email = customer.find("email"); email != customer.end() && email->is_string())
    row.subtitle = email->get<std::string>();
  return row;
}

std::optional<TessolCustomerRow> next_tessol_customer_row(TessolCustomerFilter& filter,
                                                          const std::vector<nlohmann::json>& customers) {
  while (filter.next < customers.size()) {
    // The position moves before the row is judged, so skipped and returned customers alike are
    // passed once. With query "bor" over an object without id, "Ana" and "Bor", the first call
    // returns "Bor" and leaves next at 3; the second returns nothing. A new search needs next back
    // at 0.
    std::optional<TessolCustomerRow> row = tessol_customer_row(customers[filter.next++]);
    if (!row) continue;
    if (holds(row->title, filter.query) || (!filter.query.empty() && holds(row->subtitle, filter.query))) return row;
  }
  return std::nullopt;
}

bool own_cameras_match(std::string_view lower_query) {
  // "kamer" keeps the entry, "kamera" drops it.
  return lower_query.empty() || std::string_view("moje kamere").find(lower_query) != std::string_view::npos;
}

std::vector<nlohmann::json> tessol_customer_list(const nlohmann::json& reply) {
  if (reply.is_array()) return {reply.begin(), reply.end()};
  if (reply.is_object()) {
    const auto items = reply.find("items");
    if (items != reply.end() && items->is_array()) return {items->begin(), items->end()};
  }
  return {};
}

std::optional<std::string> checked_tessol_link(std::string_view url, std::string_view portal_start) {
  const Result<net::Url> link = net::parse_url(url);
  const Result<net::Url> portal = net::parse_url(portal_start);
  if (!link || !portal) return std::nullopt;
  const net::Url& u = link.value();
  if (u.scheme != "https" || u.host.empty() || !u.username.empty() || u.has_password) return std::nullopt;
  if (u.host != portal.value().host || u.port != portal.value().port) return std::nullopt;
  if (u.path != "/vuvi-prijava") return std::nullopt;
  // The checks above ran on the parsed fields, so the same parsed form is handed on; the raw text
  // could be read differently by whatever opens it.
  return u.serialize();
}

std::string tessol_start_address() {
  const Result<net::Url> portal = net::parse_url(VV_TESSOL_URL);
  return portal ? portal.value().serialize() : std::string(VV_TESSOL_URL);
}

}  // namespace vv::admin
