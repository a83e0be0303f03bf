/*
 * Turns a tab's endpoint and the page's filters into a request, and the reply into rows whose
 * selection can be found again. An endpoint goes through tab_list_url, or through command_source
 * when it begins "cmd:". Replies go to list_reply_rows, and a key from selection_key or
 * index_selection is later resolved by find_selection against the new rows. The functions share no
 * state.
 */
#include "pages/list_query.h"

#include "base/json_fields.h"
#include "base/json_text.h"
#include "net/url.h"

namespace vv::pages {
namespace {

using device::PageKind;

std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // An empty pattern matches at every position, so the loop below would not end.
  if (from.empty()) return;
  // The search resumes behind the inserted text, so a replacement that contains the pattern is not
  // replaced again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

void replace_first(std::string& text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
}

}  // namespace

std::string escape_query_value(std::string_view text) { return net::percent_encode(trim(text)); }

std::optional<std::string> tab_list_url(std::string_view endpoint, const ListFilters& f) {
  std::string url(endpoint);
  // Runs before the page rules, so filter text holding "{dev}" is not expanded. An empty device id
  // just removes the placeholder.
  replace_all(url, "{dev}", f.device_id);
  if (url.starts_with("custom:")) return std::nullopt;
  const std::string_view search = trim(f.search_text);
  if (f.page == PageKind::Tickets) {
    replace_all(url, "status=open", "status=" + escape_query_value(f.status_filter));
  } else if (f.page == PageKind::Customers) {
    if (!search.empty()) url += "?search=" + escape_query_value(search);
  } else if (f.page == PageKind::Service) {
    // The tab's endpoint is dropped here. With neither filter set the URL ends in "?", with the
    // switch alone in "&".
    url = "/api/service-orders?";
    if (f.only_switch) url += "open=true&";
    if (!search.empty()) url += "search=" + escape_query_value(search);
  } else if (f.page == PageKind::Audit) {
    std::string query;
    const auto add = [&](std::string piece) {
      if (!query.empty()) query += '&';
      query += piece;
    };
    if (!search.empty()) add("action=" + escape_query_value(search));
    if (!trim(f.actor_filter).empty()) add("actor=" + escape_query_value(f.actor_filter));
    if (f.only_switch) add("failedOnly=true");
    // 200 and below leave the parameter out; 201 gives "limit=201".
    if (f.audit_limit > 200) add("limit=" + std::to_string(f.audit_limit));
    if (!query.empty()) url += "?" + query;
  } else if (f.page == PageKind::Sessions) {
    if (f.only_switch) replace_first(url, "?pageSize", "?activeOnly=true&pageSize");
  }
  return url;
}

std::optional<CommandSource> command_source(std::string_view url) {
  // The prefix test guarantees the four characters that substr skips; "cmd:" alone gives an empty
  // name.
  if (url.size() <= 3 || !url.starts_with("cmd:")) return std::nullopt;
  const std::string_view rest = url.substr(4);
  const std::size_t bar = rest.find('|');
  CommandSource out;
  out.name = std::string(rest.substr(0, bar));
  if (bar != std::string_view::npos) {
    out.args = parse_json_or_none(rest.substr(bar + 1)).value_or(nullptr);
  }
  return out;
}

std::vector<nlohmann::json> list_reply_rows(const nlohmann::json& reply, std::optional<PageKind> page) {
  if (reply.is_array()) return std::vector<nlohmann::json>(reply.begin(), reply.end());
  if (!reply.is_object()) return {};
  const nlohmann::json* rows = json_field_array(reply, "items");
  if (!rows) rows = json_field_array(reply, "rows");
  if (!rows && page == PageKind::Insights) rows = json_field_array(reply, "devices");
  if (!rows) return {};
  return std::vector<nlohmann::json>(rows->begin(), rows->end());
}

nlohmann::json selection_key(const nlohmann::json& row) {
  if (row.is_object()) {
    const auto it = row.find("id");
    // A null "id" counts as none, so such rows are told apart by their whole content.
    if (it != row.end() && !it->is_null()) return nlohmann::json{{"id", *it}};
  }
  return nlohmann::json{{"row", row}};
}

nlohmann::json index_selection(std::size_t index) { return nlohmann::json{{"index", index}}; }

std::optional<std::size_t> find_selection(const std::vector<nlohmann::json>& rows, const nlohmann::json& key) {
  // Keys from selection_key hold "id" or "row" at the top, so a row with its own "index" field is
  // not mistaken for an index key.
  if (const auto it = key.find("index"); it != key.end() && it->is_number_unsigned()) {
    const auto index = it->get<std::uint64_t>();
    return index < rows.size() ? std::optional<std::size_t>(index) : std::nullopt;
  }
  // With duplicate ids the first row wins.
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (selection_key(rows[i]) == key) return i;
  return std::nullopt;
}

}  // namespace vv::pages
