/*
 * Turns one hub event's JSON into a RealtimeEvent and holds the texts and the timing rule that go
 * with it. read_realtime_event picks the kind from "type" and fills only the fields of that kind,
 * leaving the others at their defaults. The reload functions keep no state of their own: the
 * caller owns the due flag and the stamp and passes the current time in.
 */
#include "shell/realtime_events.h"

#include "base/json_fields.h"
#include "base/utf.h"

namespace vv::shell {
namespace {

using json = nlohmann::json;


float number_of(const json& object, std::string_view key) {
  return static_cast<float>(json_field_number(object, key).value_or(0.0));
}

// One matching tag is enough, in any ASCII case; tags that are not texts are skipped.
bool tagged_awaiting(const json& payload) {
  const json* tags = json_field(payload, "tags");
  if (!tags || !tags->is_array()) return false;
  for (const json& t : *tags)
    if (t.is_string() && ascii_lower(t.get_ref<const std::string&>()) == "awaiting-approval") return true;
  return false;
}

}  // namespace

RealtimeEvent read_realtime_event(const json& event, const json& user_id) {
  // Static, so the payload reference below has something lasting to bind to when the event has no
  // payload.
  static const json empty_payload = json::object();
  RealtimeEvent e;
  e.name = json_field_text(event, "type");
  const json* p = json_field(event, "payload");
  const json& payload = p ? *p : empty_payload;
  const std::string& n = e.name;
  if (n == "DeviceMetrics") {
    e.kind = EventKind::Metrics;
    if (const json* id = json_field(event, "deviceId"); id && id->is_string()) e.device_id = id->get<std::string>();
    // Missing numbers become 0. Only netRx is scaled: 2048 is stored as 2.0.
    e.sample = {number_of(payload, "cpu"), number_of(payload, "ram"), number_of(payload, "netRx") / 1024.0f,
                number_of(payload, "gpu")};
  } else if (n == "DeviceOnline" || n == "DeviceOffline" || n == "HealthChanged" || n == "SessionStarted" ||
             n == "SessionEnded") {
    e.kind = EventKind::ListReload;
  } else if (n == "DeviceRegistered") {
    e.kind = EventKind::Registered;
    // Both signs are needed: a disabled computer without the tag, or a tagged one that is enabled,
    // raises no question.
    e.awaiting_approval = json_field_flag(payload, "isDisabled") && tagged_awaiting(payload);
    std::string name = json_field_text(payload, "displayName");
    // Falls back from display name to host name to a fixed text, so the label is never empty.
    // "PC-1" with customer "ABC" gives "PC-1 (stranka ABC)".
    if (name.empty()) name = json_field_text(payload, "hostname");
    if (name.empty()) name = "Nov računalnik";
    const std::string customer = json_field_text(payload, "customerName");
    e.label = customer.empty() ? name : name + " (stranka " + customer + ")";
    e.registered_id = json_field_text(payload, "id");
  } else if (n == "Notification") {
    e.kind = EventKind::Notification;
  } else if (n == "JoinRequested") {
    e.kind = EventKind::JoinRequested;
    // Both ids must be there: a request without a holder is nobody's, not everyone's.
    const json* holder = json_field(payload, "holderId");
    // Two JSON nulls compare equal, hence the null tests on both sides. The comparison is also by
    // type: the number 5 does not match the text "5".
    e.for_me = holder && !holder->is_null() && !user_id.is_null() && *holder == user_id;
    e.requester = json_field_text(payload, "requesterName");
    e.device_name = json_field_text(payload, "deviceName");
    e.request_id = json_field_text(payload, "id");
  } else if (n == "WindowsInstallationRequested") {
    e.kind = EventKind::InstallationRequested;
  } else if (n == "WindowsInstallationChanged" || n == "WindowsInstallationLive") {
    e.kind = EventKind::InstallationChanged;
  }
  return e;
}

// False when either id is absent, so with no device page open no sample matches.
bool metrics_for_device(const RealtimeEvent& event, const std::optional<std::string>& open_device_id) {
  return event.kind == EventKind::Metrics && event.device_id && open_device_id &&
         ascii_lower(*event.device_id) == ascii_lower(*open_device_id);
}

std::string awaiting_approval_toast(const RealtimeEvent& event) {
  return "Nov računalnik čaka odobritev: " + event.label;
}

std::string join_question_text(const RealtimeEvent& event) {
  return event.requester + " se želi povezati na " + event.device_name + ", kjer si povezan(-a) ti. Dovolim?";
}

bool take_list_reload(bool& due, std::chrono::steady_clock::time_point& stamp,
                      std::chrono::steady_clock::time_point now) {
  // A refusal leaves `due` set, so the request is only postponed. With the stamp at 10 s, a call
  // at 12 s returns false and one at 13 s returns true and moves the stamp to 13 s.
  if (!due || now < stamp || now - stamp < list_reload_gap) return false;
  due = false;
  stamp = now;
  return true;
}

void reload_at_once(bool& due, std::chrono::steady_clock::time_point& stamp, std::chrono::steady_clock::time_point now) {
  due = true;
  // The 10 s must stay at or above list_reload_gap; otherwise take_list_reload would refuse the
  // request when called with the same `now`.
  stamp = now - std::chrono::seconds(10);
}

}  // namespace vv::shell
