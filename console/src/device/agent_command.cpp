/*
 * Builds one path and one JSON body for each command, posts them, and passes the reply through the
 * agent reply reader; the probe is the same call with fixed values.
 */
#include "device/agent_command.h"

namespace vv::device {

api::ApiResult run_agent_command(const api::Client& client, std::string_view device_id, std::string_view command,
                                 nlohmann::json args, std::int64_t timeout_seconds) {
  auto path = api::agent_command_path(device_id, command);
  // Without a valid path nothing is sent; the caller gets the path's error.
  if (!path.ok()) return std::move(path).error();
  const nlohmann::json body = api::agent_command_body(std::move(args), timeout_seconds);
  return api::read_agent_reply(api::request(client, "POST", path.value(), body));
}

api::ApiResult agent_probe_thread(api::Client client, std::string device_id) {
  return run_agent_command(client, device_id, "health.snapshot", nullptr, 6);
}

}  // namespace vv::device
