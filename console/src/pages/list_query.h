#pragma once
// Where a tab's list comes from: the request URL built from the tab's endpoint
// and the page's filters, an agent-command source ("cmd:name|{json}") taken
// apart, and the rows of a list reply. Pure logic; the reply is outside input.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "device/action_records.h"

namespace vv::pages {

// The page filters that shape a list request.
struct ListFilters {
  std::optional<device::PageKind> page;  // none: no page's rules
  std::string_view device_id;  // empty without an open device
  std::string_view status_filter = "open";
  std::string_view search_text;
  std::string_view actor_filter;
  bool only_switch = false;
  std::uint32_t audit_limit = 200;
};

// A typed filter value as one query value: trimmed, then every byte but the
// unreserved ones percent-encoded, so "&", "#", "+" and "=" cannot add or cut
// parameters ("acme  d.o.o." gives "acme%20%20d.o.o.", "device.%" "device.%25").
std::string escape_query_value(std::string_view text);

// The URL of a tab's list; none for a "custom:" endpoint (loaded and empty at once).
std::optional<std::string> tab_list_url(std::string_view endpoint, const ListFilters& filters);

// An agent command named by a list source beginning "cmd:": the name before the
// first "|", the JSON arguments after it (null when absent or not JSON).
struct CommandSource {
  std::string name;
  nlohmann::json args;
};
std::optional<CommandSource> command_source(std::string_view url);

// The rows of a list reply: the reply itself when it is an array, else its
// "items", else its "rows" (and on the insights page its "devices"); else no rows.
std::vector<nlohmann::json> list_reply_rows(const nlohmann::json& reply, std::optional<device::PageKind> page);

// The identity a selection keeps across reloads and new searches: the row's
// "id" when it has one, else the whole row.
nlohmann::json selection_key(const nlohmann::json& row);
// The key of a selection that keeps its row index instead: a new search or
// filter gives another list, in which the same index is selected.
nlohmann::json index_selection(std::size_t index);
// The row with that identity (or at that index); none when it is gone.
std::optional<std::size_t> find_selection(const std::vector<nlohmann::json>& rows, const nlohmann::json& key);

}  // namespace vv::pages
