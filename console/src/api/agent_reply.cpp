/*
 * Builds the path and JSON body of an agent command and turns the server's reply into the
 * command's data or an error. The functions share no state and send nothing themselves.
 */
#include "api/agent_reply.h"

#include <optional>

#include "api/request_path.h"

namespace vv::api {

nlohmann::json agent_command_body(nlohmann::json args, std::int64_t timeout_seconds) {
  nlohmann::json body = nlohmann::json::object();
  body["args"] = std::move(args);
  body["timeoutSeconds"] = timeout_seconds;
  return body;
}

Result<std::string> agent_command_path(std::string_view device_id, std::string_view command) {
  return fill_path("/api/devices/{id}/commands/{command}", [&](std::string_view name) -> std::optional<std::string> {
    // The template has two placeholders, so whatever is not "id" is the command.
    return std::string(name == "id" ? device_id : command);
  });
}

ApiResult read_agent_reply(ApiResult reply) {
  if (!reply.ok()) return reply;
  nlohmann::json& value = reply.value();
  // A reply that is not an object, such as the null reply_json gives for an empty body, succeeds
  // as null.
  if (!value.is_object()) return nlohmann::json(nullptr);
  const auto success = value.find("success");
  if (success != value.end() && success->is_boolean() && !success->get<bool>()) {
    const auto error = value.find("error");
    std::string text = error != value.end() && error->is_string() ? error->get<std::string>() : "Ukaz ni uspel.";
    return plain_error(std::move(text));
  }
  // A success without "data" also gives null, so callers must expect it.
  const auto data = value.find("data");
  return data != value.end() ? std::move(*data) : nlohmann::json(nullptr);
}

}  // namespace vv::api
