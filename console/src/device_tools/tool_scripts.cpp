#include "device_tools/tool_scripts.h"

#include "checks/check_runs.h"

namespace vv::device_tools {
namespace {

using json = nlohmann::json;

FindingsResult run_wrapped(const api::Client& client, std::string_view device_id, std::string script,
                           std::uint64_t limit_seconds) {
  api::ApiResult reply = checks::check_run_thread(client, std::string(device_id), std::move(script), limit_seconds);
  if (!reply.ok()) return std::move(reply).error();
  // Exit code, time-out and the rest are not read: the output says what happened.
  return checks::parse_script_output(checks::script_output(reply.value()));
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
  slot.drop();
  return start_request(slot, window,
                       [client, id = std::string(device_id), body = std::move(body), limit_seconds]() mutable {
                         return tool_script_thread(std::move(client), std::move(id), std::move(body), limit_seconds);
                       });
}

}  // namespace vv::device_tools
