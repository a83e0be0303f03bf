// Realtime hub messages: records ended by 0x1E, event invocations, close.
#include "base/json_text.h"
#include "fuzz_input.h"
#include "shell/hub_records.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const shell::HubMessage message = shell::parse_hub_message(fuzz::as_text(data, size));
  // The main window logs and copies events: both walk them recursively.
  for (const auto& event : message.events) {
    const std::string text = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    fuzz::require(json_depth_ok(text), "an event within the nesting limit");
    nlohmann::json copy = event;
    fuzz::require(copy == event, "an event copies whole");
  }
  return 0;
}
