#pragma once
// The camera page's pure rules: the customer rows of its list, its search and
// the check of the sign-in link the server returns. No system calls.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vv::admin {

inline constexpr const char* own_cameras_id = "__moje__";
inline constexpr const char* own_cameras_title = "Moje kamere";
inline constexpr const char* own_cameras_subtitle = "Vse kamere, ki ste jih dodali na spletu";

struct TessolCustomerRow {
  std::string id;
  std::string title;
  std::string subtitle;
};

// A customer object as a row; none without a text "id".
std::optional<TessolCustomerRow> tessol_customer_row(const nlohmann::json& customer);

// Walks the customer objects in order, yielding the rows whose lower-case
// title or subtitle holds the lower-case query (all when it is empty).
struct TessolCustomerFilter {
  std::string query;  // already lower case
  std::size_t next = 0;
};
std::optional<TessolCustomerRow> next_tessol_customer_row(TessolCustomerFilter& filter,
                                                          const std::vector<nlohmann::json>& customers);
// The own entry stays while "moje kamere" holds the query.
bool own_cameras_match(std::string_view lower_query);

// The list of a customer reply: the array itself or its "items"; else empty.
std::vector<nlohmann::json> tessol_customer_list(const nlohmann::json& reply);

// A sign-in link is opened only when it is an https URL on the portal's own
// host and port, without user name or password, whose path is exactly
// "/vuvi-prijava" (a query may follow). The text opened is the parser's.
std::optional<std::string> checked_tessol_link(std::string_view url, std::string_view portal_start);

// The portal's own start address (a build setting) as the parser writes it.
std::string tessol_start_address();

}  // namespace vv::admin
