#pragma once
// The one request convention: a detached thread does one piece of work,
// answers once over its own channel and wakes the window that asked with
// WM_APP (both parameters 0); the window's next frame takes the answer from the
// request's Pending without waiting. A thread that cannot start is an error
// for the caller, never a silent wait.
#include <windows.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "base/channel.h"
#include "base/result.h"
#include "base/threads.h"

namespace vv {

// WM_APP with both parameters 0; a null window or a failed post is ignored.
void wake_window(HWND window);

// The sending end a worker answers through: the answer, then the wake.
template <class T>
struct Answer {
  SharedChannel<T> channel;
  HWND window = nullptr;
  // Sends (dropped when nobody listens any more) and wakes the window.
  void send(T value) const {
    channel->send(std::move(value));
    wake_window(window);
  }
};

// A request that is running and the reply it will deliver; empty while no
// request of its kind is under way.
template <class T>
struct Pending {
  SharedChannel<T> channel;

  bool busy() const { return channel != nullptr; }
  // The reply once it has arrived; none before, and none when the worker went
  // without one. Empty again once the reply is taken.
  std::optional<T> take() {
    if (!channel) return std::nullopt;
    std::optional<T> reply = channel->try_recv();
    if (reply) channel.reset();
    return reply;
  }
  // The reply still awaited is never read; its worker ends unheard.
  void drop() { channel.reset(); }
};

// "Sistem ni mogel začeti nove niti."
Error thread_start_error();

// What the main window's technician sees when a request cannot start.
inline constexpr const char* request_start_failed_text = "Dela v ozadju ni bilo mogoče začeti (premalo virov sistema).";

// Runs body on a detached thread, named when name is not empty (the log shows it).
//
// The thread does not end before detach() has returned. The MinGW thread
// runtime recycles the record of a thread that detach() finds already ended,
// while that thread is still on its way out and writes to the record; the
// next thread started then runs another thread's closure a second time (its
// captures moved from) or none at all.
template <class F>
Status start_detached(std::string name, F body) {
  if (threads::starts_fail_for_tests()) return thread_start_error();
  auto detaching = std::make_shared<std::mutex>();
  std::unique_lock<std::mutex> held(*detaching);
  try {
    std::thread([name = std::move(name), body = std::move(body), detaching]() mutable {
      if (!name.empty()) threads::set_current_name(name);
      body();
      const std::lock_guard<std::mutex> detached(*detaching);
    }).detach();
  } catch (const std::system_error&) {
    return thread_start_error();
  }
  return {};
}

// Starts body(Answer<T>) on a detached thread for the window; the receiving
// end, or the failure when no thread started.
template <class T, class F>
Result<Pending<T>> start_worker(std::string name, HWND window, F body) {
  Pending<T> pending{make_channel<T>()};
  Status started = start_detached(std::move(name), [answer = Answer<T>{pending.channel, window},
                                                    body = std::move(body)]() mutable { body(std::move(answer)); });
  if (!started) return std::move(started).error();
  return pending;
}

// Starts work() on an unnamed detached thread into an empty slot; the reply is
// what work returns. The callable's captures (a client among them) are
// released before the reply goes, so the frame that takes it holds the last
// reference. A failed start leaves the slot as it was and says so in
// request_start_failed_text.
template <class T, class F>
Status start_request(Pending<T>& slot, HWND window, F work) {
  static_assert(std::is_same_v<std::invoke_result_t<F&>, T>, "the work returns the slot's reply");
  auto started = start_worker<T>("", window, [work = std::move(work)](Answer<T> answer) mutable {
    T reply = work();
    {
      [[maybe_unused]] F done = std::move(work);
    }
    answer.send(std::move(reply));
  });
  if (!started) return make_error(request_start_failed_text);
  slot = std::move(started).value();
  return {};
}

}  // namespace vv
