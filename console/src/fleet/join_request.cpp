/*
 * Files a join request with a POST, then repeats a GET until the status is no longer "pending" or
 * the wait limit is reached. It blocks its thread, and the first failed request ends it with that
 * error.
 */
#include "fleet/join_request.h"

#include <thread>

#include "base/json_fields.h"
#include "log/log.h"
#include "pages/request_workers.h"

namespace vv::fleet {
namespace {

bool still_pending(const nlohmann::json& reply) {
  if (!reply.is_object()) return false;
  auto it = reply.find("status");
  return it != reply.end() && it->is_string() && it->get_ref<const std::string&>() == "pending";
}

}  // namespace

JoinReply request_join_session(const api::Client& client, const std::string& device_id, const JoinClock& clock) {
  const Result<std::string> path = pages::id_path("/api/devices/{id}/join-request", device_id);
  if (!path) return path.error();
  api::ApiResult reply = api::request(client, "POST", path.value());
  if (!reply) return std::move(reply).error();
  // Read before the reply is moved into latest below.
  const std::string id = json_field_text(reply.value(), "id");
  log::event("join requested " + id);
  // A reply without an id is polled as the server gave it: an empty last segment.
  std::string poll_path = "/api/join-requests/";
  if (!id.empty()) {
    const Result<std::string> filled = pages::id_path("/api/join-requests/{id}", id);
    if (!filled) return filled.error();
    poll_path = filled.value();
  }
  const auto start = clock.now();
  nlohmann::json latest = std::move(reply).value();
  while (still_pending(latest)) {
    // Whole seconds are compared: at 63.9 s the cast gives 63 and one more poll goes out. A slow
    // request can carry the total past the limit.
    if (std::chrono::duration_cast<std::chrono::seconds>(clock.now() - start) >= join_wait_limit) break;
    if (clock.sleep) clock.sleep(std::chrono::seconds(1));
    else std::this_thread::sleep_for(std::chrono::seconds(1));
    api::ApiResult polled = api::request(client, "GET", poll_path);
    if (!polled) return std::move(polled).error();
    latest = std::move(polled).value();
  }
  // After a timeout this is still "pending", which the caller must treat as no answer.
  return json_field_text(latest, "status");
}

}  // namespace vv::fleet
