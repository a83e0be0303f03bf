// The requests of the analysis tools, made one after the other on a worker
// thread. Ids go into paths as one percent-encoded segment and into query
// values percent-encoded, so no id from the server can reshape a request.
#include "api/request_path.h"
#include "device/agent_command.h"
#include "device_tools/analysis_tools.h"
#include "net/url.h"

namespace vv::device_tools {
namespace {

// Only the id is encoded here. The rest is appended as it stands, so a caller must encode any
// variable value in it first, as load_trend_requests does with its start time.
std::string device_path(std::string_view id, std::string_view rest = {}) {
  return "/api/devices/" + api::path_segment(id) + std::string(rest);
}

// Turns a failed request into JSON null, for parts whose absence must not spoil the whole answer.
nlohmann::json value_or_null(api::ApiResult r) { return r.ok() ? std::move(r).value() : nlohmann::json(nullptr); }

}  // namespace

// The events are required: if they fail, their error is returned and the other requests are not
// made. Notes, messages, alerts and audit are extras, each null on failure, so a successful reply
// has all five keys.
api::ApiResult timeline_requests(const api::Client& client, std::string_view device_id) {
  api::ApiResult events = api::request(client, "GET", device_path(device_id, "/events?limit=1000"));
  if (!events.ok()) return events;
  nlohmann::json out = nlohmann::json::object();
  out["ev"] = std::move(events).value();
  out["notes"] = value_or_null(api::request(client, "GET", device_path(device_id, "/notes")));
  out["msgs"] = value_or_null(api::request(client, "GET", device_path(device_id, "/messages")));
  // This path carries no device id, so the request does not narrow the alerts to the device.
  out["alerts"] = value_or_null(api::request(client, "GET", "/api/alerts"));
  out["audit"] = value_or_null(
      api::request(client, "GET", "/api/audit?targetId=" + net::percent_encode(device_id) + "&limit=300"));
  return out;
}

void timeline_thread(api::Client client, std::string device_id, Answer<api::ApiResult> answer) {
  api::ApiResult reply = timeline_requests(client, device_id);
  // The worker gives up its client before sending, so whoever receives the answer does not find
  // this thread still holding it. The other thread functions here keep the same order.
  client.reset();
  answer.send(std::move(reply));
}

// Gathers the metrics, a fresh snapshot from the device and the disks of the stored snapshots.
// Only the metrics are required; the rest shrinks to null or a shorter history when something
// fails.
LoadTrendReply load_trend_requests(const api::Client& client, std::string_view device_id, std::string_view from) {
  api::ApiResult metrics =
      api::request(client, "GET", device_path(device_id, "/metrics?from=" + net::percent_encode(from)));
  // Just the message text of the error goes into the reply.
  if (!metrics.ok()) return {std::move(metrics).error().message};
  nlohmann::json now = value_or_null(device::run_agent_command(client, device_id, "health.snapshot", nullptr, 45));
  nlohmann::json history = nlohmann::json::array();
  const api::ApiResult list = api::request(client, "GET", device_path(device_id, "/health-snapshots"));
  // A failed list, or one that is not an array, leaves the history empty but still an array.
  if (list.ok() && list.value().is_array()) {
    // Bounds the number of detail requests, since each stored snapshot costs one. With a limit of
    // 3 and a list whose first element is malformed, two snapshots are fetched and the fourth
    // element is never looked at.
    std::size_t counted = 0;
    for (const nlohmann::json& element : list.value()) {
      // Every element counts towards the limit, also one that is skipped.
      if (counted++ >= max_stored_snapshots) break;
      if (!element.is_object()) continue;
      const auto id = element.find("id");
      // The string check must come before get_ref below, which throws on another type.
      if (id == element.end() || !id->is_string()) continue;
      api::ApiResult one =
          api::request(client, "GET", "/api/health-snapshots/" + api::path_segment(id->get_ref<const std::string&>()));
      // A snapshot that cannot be fetched is left out, while one fetched without disks still gets
      // an entry with null disks.
      if (!one.ok()) continue;
      nlohmann::json disks = nullptr;
      const nlohmann::json& data = one.value();
      if (data.is_object()) {
        const auto d = data.find("data");
        if (d != data.end() && d->is_object()) {
          const auto found = d->find("disks");
          if (found != d->end()) disks = *found;
        }
      }
      const auto taken = element.find("takenAt");
      // The time comes from the list element and not from the fetched snapshot; if it is missing,
      // null is stored. Entries keep the order of the list.
      history.push_back({{"disks", std::move(disks)}, {"takenAt", taken != element.end() ? *taken : nullptr}});
    }
  }
  nlohmann::json extra = {{"history", std::move(history)}, {"now", std::move(now)}};
  // Position 0 holds the metrics, position 1 the object with "history" and "now".
  return {std::array<nlohmann::json, 2>{std::move(metrics).value(), std::move(extra)}};
}

void load_trend_thread(api::Client client, std::string device_id, std::string from, Answer<LoadTrendReply> answer) {
  LoadTrendReply reply = load_trend_requests(client, device_id, from);
  client.reset();
  answer.send(std::move(reply));
}

// Asks for one page of up to 1000 devices; no further page is requested.
api::ApiResult device_list_request(const api::Client& client) {
  return api::request(client, "GET", "/api/devices?page=1&pageSize=1000");
}

// Both devices are needed, so the first error is returned as it is. On success the open device is
// element 0 and the other one element 1, and only this order tells them apart.
api::ApiResult compare_devices_requests(const api::Client& client, std::string_view open_id,
                                        std::string_view other_id) {
  api::ApiResult here = api::request(client, "GET", device_path(open_id));
  if (!here.ok()) return here;
  api::ApiResult there = api::request(client, "GET", device_path(other_id));
  if (!there.ok()) return there;
  return nlohmann::json::array({std::move(here).value(), std::move(there).value()});
}

// Gives the same ordered pair, but asks the devices' agents. The second command is sent only after
// the first has answered, so the waiting times add up.
api::ApiResult compare_software_requests(const api::Client& client, std::string_view open_id,
                                         std::string_view other_id) {
  api::ApiResult here = device::run_agent_command(client, open_id, "software.list", nullptr, 60);
  if (!here.ok()) return here;
  api::ApiResult there = device::run_agent_command(client, other_id, "software.list", nullptr, 60);
  if (!there.ok()) return there;
  return nlohmann::json::array({std::move(here).value(), std::move(there).value()});
}

void compare_devices_thread(api::Client client, std::string open_id, std::string other_id,
                            Answer<api::ApiResult> answer) {
  api::ApiResult reply = compare_devices_requests(client, open_id, other_id);
  client.reset();
  answer.send(std::move(reply));
}

void compare_software_thread(api::Client client, std::string open_id, std::string other_id,
                             Answer<api::ApiResult> answer) {
  api::ApiResult reply = compare_software_requests(client, open_id, other_id);
  client.reset();
  answer.send(std::move(reply));
}

}  // namespace vv::device_tools
