/*
 * Builds the records sent to the hub and splits received text into events, with no input or output
 * of its own. Outgoing records all pass through one helper that appends the separator. For a live
 * connection, the wanted device and the clock are compared with the remembered link state, which
 * is updated while the records to send are returned.
 */
#include "shell/hub_records.h"

#include "api/url.h"
#include "base/json_text.h"

namespace vv::shell {
namespace {

std::string with_separator(const nlohmann::json& j) {
  // With the replace handler, invalid UTF-8 becomes a replacement character; the default handler
  // would throw.
  std::string out = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  out.push_back(record_separator);
  return out;
}

}  // namespace

std::string handshake_record() { return with_separator({{"protocol", "json"}, {"version", 1}}); }

std::string ping_record() { return with_separator({{"type", 6}}); }

std::string invocation_record(std::string_view target, std::string_view device_id) {
  return with_separator(
      {{"arguments", nlohmann::json::array({std::string(device_id)})}, {"target", std::string(target)}, {"type", 1}});
}

std::string hub_path(std::string_view connection_token) {
  return "/hubs/events?" + api::form_encode({{"id", std::string(connection_token)}});
}

HubMessage parse_hub_message(std::string_view text) {
  HubMessage out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(record_separator, pos);
    // A last piece without a separator is parsed too, and pos then passes the end and stops the
    // loop.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = text.substr(pos, end - pos);
    pos = end + 1;
    if (piece.empty()) continue;
    auto parsed = parse_json(piece);
    if (!parsed || !parsed->is_object()) continue;
    nlohmann::json& record = *parsed;
    auto type = record.find("type");
    if (type == record.end() || !type->is_number_integer()) continue;
    const std::int64_t kind = type->get<std::int64_t>();
    // Events read before the close record are kept; whatever follows it is dropped.
    if (kind == 7) {
      out.closed = true;
      return out;
    }
    if (kind != 1) continue;
    auto target = record.find("target");
    if (target == record.end() || !target->is_string() || target->get_ref<const std::string&>() != "event") continue;
    // An event without arguments is still reported, as a null entry, so the caller learns that it
    // happened.
    auto args = record.find("arguments");
    if (args != record.end() && args->is_array() && !args->empty()) out.events.push_back(std::move((*args)[0]));
    else out.events.push_back(nullptr);
  }
  return out;
}

HubPass hub_pass(HubLink& link, const std::optional<std::string>& watched, std::chrono::steady_clock::time_point now) {
  HubPass pass;
  if (watched != link.watched) {
    // Going from device "a" to "b" gives unwatch "a", then watch "b"; going from "a" to none gives
    // the unwatch alone.
    if (link.watched) pass.watch_records.push_back(invocation_record("UnwatchDevice", *link.watched));
    if (watched) pass.watch_records.push_back(invocation_record("WatchDevice", *watched));
    link.watched = watched;
  }
  if (now - link.last_ping > hub_ping_interval) {
    // The time moves on when the ping is made, so a ping whose write fails is not repeated before
    // the next interval.
    link.last_ping = now;
    pass.ping = ping_record();
  }
  return pass;
}

}  // namespace vv::shell
