#pragma once
// The subset of the realtime hub's JSON protocol the console speaks: records
// ended by 0x1E, invocations of "event", pings and the close record. Pure logic.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vv::shell {

inline constexpr char record_separator = '\x1e';

std::string handshake_record();
std::string ping_record();
// {"arguments":[device],"target":target,"type":1} and the separator.
std::string invocation_record(std::string_view target, std::string_view device_id);

// "/hubs/events?id=" with the token form-encoded.
std::string hub_path(std::string_view connection_token);

struct HubMessage {
  std::vector<nlohmann::json> events;  // first arguments of "event" invocations, in order
  bool closed = false;                 // a close record stopped the message
};
HubMessage parse_hub_message(std::string_view text);

// What one pass of a live connection sends, decided from the watched device and the clock.
struct HubLink {
  std::optional<std::string> watched;  // as last announced to the hub
  std::chrono::steady_clock::time_point last_ping;
};

struct HubPass {
  std::vector<std::string> watch_records;  // unwatch then watch; a failed write ends the connection
  std::optional<std::string> ping;         // a failed write is ignored
};

inline constexpr std::chrono::seconds hub_ping_interval{15};

HubPass hub_pass(HubLink& link, const std::optional<std::string>& watched,
                 std::chrono::steady_clock::time_point now);

}  // namespace vv::shell
