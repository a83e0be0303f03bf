// Small workers the session window starts when it opens.
#include <mutex>

#include "api/request_path.h"
#include "remote/session_window.h"

namespace vv::remote {

std::vector<std::string> accounts_from_reply(const nlohmann::json& reply) {
  std::vector<std::string> out;
  if (!reply.is_object()) return out;
  auto it = reply.find("users");
  if (it == reply.end() || !it->is_array()) return out;
  for (const auto& v : *it)
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

void device_users_thread(std::string device_id, api::Client client, Session session) {
  Result<std::string> path = api::id_path("/api/devices/{id}/windows-password?list=true", device_id);
  if (!path) return;
  api::ApiResult reply = api::request(client, "GET", *path);
  if (!reply) return;  // nothing changes and nothing is shown
  std::vector<std::string> accounts = accounts_from_reply(*reply);
  std::lock_guard lock(session->accounts.lock);
  session->accounts.value = std::move(accounts);
}

}  // namespace vv::remote
