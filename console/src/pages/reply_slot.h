#pragma once
// Reply slots and the worker convention of the main window: one short-lived
// thread per request, one message back over its own channel, then WM_APP so
// that the next frame takes it. The frame never waits on a slot.
#include <windows.h>

#include <optional>
#include <type_traits>
#include <utility>

#include "api/api.h"
#include "base/channel.h"
#include "base/result.h"
#include "base/try.h"
#include "base/worker.h"

namespace vv::pages {

// The reply once it has arrived; the channel is dropped then, so the slot is
// empty again. Also for the page states' bare channels.
template <class T>
std::optional<T> poll_channel(SharedChannel<T>& channel) {
  if (!channel) return std::nullopt;
  std::optional<T> reply = channel->try_recv();
  if (reply) channel.reset();
  return reply;
}

// Empty while no request of its kind is in flight.
template <class T>
struct ReplySlot {
  SharedChannel<T> channel;

  bool busy() const { return channel != nullptr; }
  // The reply once it has arrived; the slot is empty again from then on.
  std::optional<T> poll() { return poll_channel(channel); }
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
  // The one worker convention (base/worker.h), with the shell's own text for a failed start.
  auto started = vv::start_worker<T>("", window, [work = std::move(work)](Answer<T> answer) mutable {
    T result = work();
    {
      // The callable's captures (the client among them) go before the reply does.
      F done = std::move(work);
    }
    answer.send(std::move(result));
  });
  if (!started) return make_error(worker_start_failed_text);
  return std::move(started->channel);
}

// Starts a worker into an empty slot. A failed start leaves the slot empty.
template <class T, class F>
Status start_into(SharedChannel<T>& slot, HWND window, F work) {
  VV_TRY_LET(channel, start_worker(window, std::move(work)));
  slot = std::move(channel).value();
  return {};
}
template <class T, class F>
Status start_into(ReplySlot<T>& slot, HWND window, F work) {
  return start_into(slot.channel, window, std::move(work));
}

}  // namespace vv::pages
