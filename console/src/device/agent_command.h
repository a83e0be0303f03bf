#pragma once
// Commands for the agent on a customer's computer: one POST to the server,
// which relays the command and returns the agent's answer as its reply.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "api/agent_reply.h"

namespace vv::device {

// Blocks until the reply is in; call it on a worker thread, never in a frame.
// On success the reply's "data" (null when absent).
api::ApiResult run_agent_command(const api::Client& client, std::string_view device_id, std::string_view command,
                                 nlohmann::json args, std::int64_t timeout_seconds);

// "health.snapshot", args null, 6 s: whether the agent answers at all.
api::ApiResult agent_probe_thread(api::Client client, std::string device_id);

}  // namespace vv::device
