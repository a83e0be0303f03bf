#pragma once
// What one realtime event of the hub asks of the main window, read from the
// event's JSON alone; the frame then applies it (realtime_step.cpp). Also the
// device-list reload rule that several events share. Pure: keys of the wrong
// type read as empty texts and zeros, an unknown name is only logged.
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vv::shell {

enum class EventKind : std::uint8_t {
  Other = 0,
  Metrics,
  ListReload,
  Registered,
  Notification,
  JoinRequested,
  InstallationRequested,
  InstallationChanged,
};

struct RealtimeEvent {
  EventKind kind = EventKind::Other;
  std::string name;  // "type"; empty when missing or not a text

  // Metrics: the top-level "deviceId" (when a text) and the sample (cpu, ram, netRx / 1024, gpu).
  std::optional<std::string> device_id;
  std::array<float, 4> sample{};

  // Registered: a computer awaiting approval, with its label and id.
  bool awaiting_approval = false;
  std::string label;
  std::string registered_id;

  // JoinRequested for the signed-in technician.
  bool for_me = false;
  std::string request_id, requester, device_name;
};

// `user_id` is the signed-in user's "id" (null when absent).
RealtimeEvent read_realtime_event(const nlohmann::json& event, const nlohmann::json& user_id);

// A metrics event belongs to the open device when its id equals it ignoring ASCII case.
bool metrics_for_device(const RealtimeEvent& event, const std::optional<std::string>& open_device_id);

inline constexpr std::size_t max_live_samples = 120;
// Notifications pushed by the hub keep the newest this many: the panel shows
// far fewer, and a flood of events must not grow the list without end.
inline constexpr std::size_t max_kept_notifications = 500;
// Join questions waiting behind a busy dialog slot: a few colleagues asking at
// once is plausible, an endless stream from the hub is not.
inline constexpr std::size_t max_waiting_join_questions = 8;

// The toast of a computer awaiting approval.
std::string awaiting_approval_toast(const RealtimeEvent& event);
// The question of an incoming join request.
std::string join_question_text(const RealtimeEvent& event);

// The device-list reload request: events set `due`; a reload happens once
// 3 s have passed since `stamp` (a stamp in the future has not passed), and
// then the stamp becomes now. True when the list is to be fetched again.
inline constexpr auto list_reload_gap = std::chrono::seconds(3);
bool take_list_reload(bool& due, std::chrono::steady_clock::time_point& stamp,
                      std::chrono::steady_clock::time_point now);
// A reload for the next frame: due, stamped 10 s into the past.
void reload_at_once(bool& due, std::chrono::steady_clock::time_point& stamp, std::chrono::steady_clock::time_point now);

}  // namespace vv::shell
