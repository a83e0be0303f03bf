/*
 * Takes a tool's script from its body to a list of findings: the body is wrapped, run on the
 * device in a blocking call, and the output text is parsed. run_tool_script and tool_script_thread
 * share that path and differ in the title their catch reports; start_tool_script puts the second
 * one on a worker. The remaining functions convert findings to and from JSON and read service
 * lists, tolerating malformed elements instead of failing.
 */
#include "device_tools/tool_scripts.h"

#include "checks/check_runs.h"

namespace vv::device_tools {
namespace {

using json = nlohmann::json;

// An error comes back only when the request itself failed. A script that threw still counts as a
// success here, with the failure reported as a finding by the wrapper's catch.
FindingsResult run_wrapped(const api::Client& client, std::string_view device_id, std::string script,
                           std::uint64_t limit_seconds) {
  api::ApiResult reply = checks::check_run_thread(client, std::string(device_id), std::move(script), limit_seconds);
  if (!reply.ok()) return std::move(reply).error();
  // Exit code, time-out and the rest are not read: the output says what happened.
  return checks::parse_script_output(checks::script_output(reply.value()));
}

// A missing key and a value that is not a string both give an empty text. The type check has to
// come before get, which would throw on a mistyped value.
std::string text_member(const json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::string wrap_tool_script(std::string_view body, std::string_view failed_title) {
  return checks::wrap_script({}, body, failed_title);
}

FindingsResult run_tool_script(const api::Client& client, std::string_view device_id, std::string_view body,
                               std::uint64_t limit_seconds) {
  return run_wrapped(client, device_id, wrap_tool_script(body, checks::check_failed_title), limit_seconds);
}

FindingsResult tool_script_thread(api::Client client, std::string device_id, std::string body,
                                  std::uint64_t limit_seconds) {
  return run_wrapped(client, device_id, wrap_tool_script(body, command_failed_title), limit_seconds);
}

Status start_tool_script(Pending<FindingsResult>& slot, HWND window, const api::Client& client,
                         std::string_view device_id, std::string body, std::uint64_t limit_seconds) {
  // The earlier request is let go first, so its late answer cannot be taken for the new script's
  // findings.
  slot.drop();
  return start_request(slot, window,
                       [client, id = std::string(device_id), body = std::move(body), limit_seconds]() mutable {
                         return tool_script_thread(std::move(client), std::move(id), std::move(body), limit_seconds);
                       });
}

json findings_to_json(const Findings& findings) {
  json out = json::array();
  // The level travels as a word, which findings_from_json turns back with level_from_word. The
  // three keys must stay the same in both functions.
  for (const checks::ScriptFinding& f : findings)
    out.push_back({{"l", level_word(f.level)}, {"t", f.title}, {"d", f.detail}});
  return out;
}

Findings findings_from_json(const json& value) {
  Findings out;
  if (!value.is_array()) return out;
  out.reserve(value.size());
  for (const json& element : value) {
    checks::ScriptFinding f;
    if (element.is_object()) {
      f.level = checks::level_from_word(text_member(element, "l"));
      f.title = text_member(element, "t");
      f.detail = text_member(element, "d");
    }
    // Runs for elements that are not objects too, so the result keeps the array's length and
    // order: [{"t":"A"}, 5] gives two findings, the second with default values.
    out.push_back(std::move(f));
  }
  return out;
}

// The iterator is taken by reference and serves as the caller's position. For [5, {"name":""},
// {"name":"X","status":"Running"}] the first call skips two elements, returns X as running and
// leaves it at end; the second call returns nothing.
std::optional<ServiceRow> service_row(json::const_iterator& it, json::const_iterator end) {
  for (; it != end; ++it) {
    const json& element = *it;
    if (!element.is_object()) continue;
    std::string name = text_member(element, "name");
    if (name.empty()) continue;
    ServiceRow row;
    row.name = std::move(name);
    row.display_name = text_member(element, "displayName");
    // The comparison is exact, so "running" or a missing status both read as not running.
    row.running = text_member(element, "status") == "Running";
    row.automatic = text_member(element, "startType") == "Automatic";
    // Steps past the used element before returning; otherwise the loop in parse_service_rows would
    // get the same row forever.
    ++it;
    return row;
  }
  return std::nullopt;
}

std::vector<ServiceRow> parse_service_rows(const json& value) {
  std::vector<ServiceRow> out;
  if (!value.is_array()) return out;
  auto it = value.cbegin();
  while (std::optional<ServiceRow> row = service_row(it, value.cend())) out.push_back(std::move(*row));
  return out;
}

}  // namespace vv::device_tools
