// Replies of agent commands as the server relays them: the reply body read as
// every REST reply is, then the command's outcome taken from it.
#include <string>

#include "api/agent_reply.h"
#include "api/errors.h"
#include "fuzz_input.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body = fuzz::as_text(data, size);
  api::ApiResult reply = api::reply_json(body);
  if (!reply.ok()) return 0;
  const nlohmann::json value = reply.value();
  const api::ApiResult outcome = api::read_agent_reply(std::move(reply));
  const bool refused = value.is_object() && value.contains("success") && value["success"].is_boolean() &&
                       !value["success"].get<bool>();
  fuzz::require(outcome.ok() != refused, "only \"success\": false fails");
  if (!outcome.ok()) {
    fuzz::require(outcome.error().status == 0 && !outcome.error().code, "a refused command has no status or code");
  } else if (value.is_object() && value.contains("data")) {
    fuzz::require(outcome.value() == value["data"], "success gives the reply's data");
  } else {
    fuzz::require(outcome.value().is_null(), "no data gives null");
  }
  return 0;
}
