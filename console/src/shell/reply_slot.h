#pragma once
// Reply slots and the worker convention of the main window: one short-lived
// thread per request, one message back over its own channel, then WM_APP so
// that the next frame takes it. The frame never waits on a slot.
#include <windows.h>

#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "api/api.h"
#include "base/channel.h"
#include "base/result.h"

namespace vv::shell {

// Empty while no request of its kind is in flight.
template <class T>
struct ReplySlot {
  SharedChannel<T> channel;

  bool busy() const { return channel != nullptr; }
  // The reply once it has arrived; the slot is empty again from then on.
  std::optional<T> poll() {
    if (!channel) return std::nullopt;
    std::optional<T> reply = channel->try_recv();
    if (reply) channel.reset();
    return reply;
  }
};
using ApiSlot = ReplySlot<api::ApiResult>;

// What the technician sees when no thread can be started.
inline constexpr const char* worker_start_failed_text = "Dela v ozadju ni bilo mogoče začeti (premalo virov sistema).";

// Runs `work` on an unnamed, detached thread; its result goes over a new
// channel (dropped quietly when the slot is gone) and the window is woken,
// also when nobody takes the result. `work` owns its arguments and releases
// them, the client included, before it returns.
template <class F>
Result<SharedChannel<std::invoke_result_t<F&>>> start_worker(HWND window, F work) {
  using T = std::invoke_result_t<F&>;
  auto channel = make_channel<T>();
  try {
    std::thread([work = std::move(work), sink = channel, window]() mutable {
      T result = work();
      {
        // The callable's captures (the client among them) go before the reply does.
        F done = std::move(work);
      }
      sink->send(std::move(result));
      sink.reset();
      if (window) PostMessageW(window, WM_APP, 0, 0);
    }).detach();
  } catch (const std::system_error&) {
    return make_error(worker_start_failed_text);
  }
  return channel;
}

// Starts a worker into an empty slot. A failed start leaves the slot empty.
template <class T, class F>
Status start_into(ReplySlot<T>& slot, HWND window, F work) {
  auto channel = start_worker(window, std::move(work));
  if (!channel) return std::move(channel).error();
  slot.channel = std::move(channel).value();
  return {};
}

}  // namespace vv::shell
