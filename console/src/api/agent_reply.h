#pragma once
// The request of an agent command and the reading of its reply: pure, so the
// reading can be fuzzed apart from the network.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/errors.h"

namespace vv::api {

// {"args": args, "timeoutSeconds": n}, keys sorted.
nlohmann::json agent_command_body(nlohmann::json args, std::int64_t timeout_seconds);
// "/api/devices/{id}/commands/{command}", each part one path segment.
Result<std::string> agent_command_path(std::string_view device_id, std::string_view command);
// Only "success": false (the JSON boolean) fails; an error of the request stays as it is.
ApiResult read_agent_reply(ApiResult reply);

}  // namespace vv::api
