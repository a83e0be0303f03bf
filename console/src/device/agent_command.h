#pragma once
// Commands for the agent on a customer's computer: one POST to the server,
// which relays the command and returns the agent's answer as its reply.
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/api.h"

namespace vv::device {

// Blocks until the reply is in; call it on a worker thread, never in a frame.
// On success the reply's "data" (null when absent).
api::ApiResult run_agent_command(const api::Client& client, std::string_view device_id, std::string_view command,
                                 nlohmann::json args, std::int64_t timeout_seconds);

// The pieces of the call, pure:
// {"args": args, "timeoutSeconds": n}, keys sorted.
nlohmann::json agent_command_body(nlohmann::json args, std::int64_t timeout_seconds);
// "/api/devices/{id}/commands/{command}", each part one path segment.
Result<std::string> agent_command_path(std::string_view device_id, std::string_view command);
// Only "success": false (the JSON boolean) fails; an error of the request stays as it is.
api::ApiResult read_agent_reply(api::ApiResult reply);

}  // namespace vv::device
