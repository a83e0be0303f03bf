#pragma once
// The worker convention: a detached thread does one piece of work, answers once
// over its own channel and wakes the window that asked with WM_APP (both
// parameters 0); the window's next frame takes the answer without waiting. A
// thread that cannot start is an error for the caller, never a silent wait.
#include <windows.h>

#include <optional>
#include <string>
#include <system_error>
#include <thread>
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

// The receiving end of one running worker.
template <class T>
struct Pending {
  SharedChannel<T> channel;
  // The answer once it has arrived; none before, and none when the worker went without one.
  std::optional<T> take() { return channel ? channel->try_recv() : std::nullopt; }
};

// "Sistem ni mogel začeti nove niti."
Error thread_start_error();

// Runs body on a detached thread, named when name is not empty (the log shows it).
template <class F>
Status start_detached(std::string name, F body) {
  if (threads::starts_fail_for_tests()) return thread_start_error();
  try {
    std::thread([name = std::move(name), body = std::move(body)]() mutable {
      if (!name.empty()) threads::set_current_name(name);
      body();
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

}  // namespace vv
