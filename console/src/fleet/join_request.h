#pragma once
// Asking another technician to let this one join the session on a device:
// the join request is filed and its status polled once a second until it is
// no longer "pending" or 64 s have passed. Runs on a worker of its own.
#include <chrono>
#include <functional>
#include <string>

#include "api/api.h"
#include "base/result.h"

namespace vv::fleet {

// The last "status" of the request (empty when it is not a text), or the first failed request's error.
using JoinReply = Result<std::string>;

inline constexpr auto join_wait_limit = std::chrono::seconds(64);

// The worker's clock and pause; tests replace both.
struct JoinClock {
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
  std::function<void(std::chrono::milliseconds)> sleep;  // empty: a real wait
};

JoinReply request_join_session(const api::Client& client, const std::string& device_id, const JoinClock& clock);

}  // namespace vv::fleet
