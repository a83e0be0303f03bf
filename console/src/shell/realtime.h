#pragma once
// The client of the server's realtime event hub: one WebSocket kept open while
// the main window lives, the watched device announced to the hub, received
// events queued for the main window's next frame.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/api.h"

namespace vv::shell {

struct RealtimeState {
  std::mutex watched_lock;
  std::optional<std::string> watched;

  std::mutex queue_lock;
  std::deque<nlohmann::json> events;
  bool overflow_logged = false;  // under queue_lock

  std::atomic<std::uint8_t> status{0};  // 0 not yet, 1 connected, 2 failed and retrying
  std::atomic<std::uint8_t> stop{0};
};
using SharedRealtime = std::shared_ptr<RealtimeState>;

// A main window stuck in a modal loop must not let the queue grow without end:
// past this the oldest events are dropped.
inline constexpr std::size_t realtime_queue_limit = 10000;

// Main-window side: writes only when the value differs.
void set_watched_device(RealtimeState& state, const std::optional<std::string>& device_id);
std::vector<nlohmann::json> take_events(RealtimeState& state);
// Hub side: one append under the lock; false when the oldest event was dropped.
bool queue_event(RealtimeState& state, nlohmann::json event);

bool is_would_block(const Error& error);

// Clock and pacing of the hub thread; tests shorten them.
struct HubTiming {
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
  std::chrono::milliseconds poll{200};
  std::chrono::milliseconds pause_step{100};
  int pause_steps = 50;
};

void realtime_thread(SharedRealtime state, api::Client client, HWND window);
void realtime_thread_with(SharedRealtime state, api::Client client, HWND window, const HubTiming& timing);

}  // namespace vv::shell
