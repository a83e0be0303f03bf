#include "remote/session_registry.h"

#include <algorithm>

#include "base/threads.h"

namespace vv::remote {

SessionWindows& session_windows() {
  static SessionWindows registry;
  return registry;
}

void register_session_window(HWND window) {
  auto& r = session_windows();
  std::unique_lock lock(r.lock);
  r.windows.push_back(window);
}

void unregister_session_window(HWND window) {
  auto& r = session_windows();
  std::unique_lock lock(r.lock);
  r.windows.erase(std::remove(r.windows.begin(), r.windows.end(), window), r.windows.end());
}

SessionThreads& session_threads() {
  static SessionThreads registry;
  return registry;
}

bool start_session_thread(std::string name, std::function<void()> body) {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::thread t = threads::spawn(std::move(name), [body = std::move(body), finished] {
    // Raised even when the body ends early, so close_sessions never waits on a gone thread.
    struct Raise {
      std::atomic<bool>& flag;
      ~Raise() { flag.store(true, std::memory_order_release); }
    } raise{*finished};
    body();
  });
  if (!t.joinable()) return false;
  auto& r = session_threads();
  std::lock_guard lock(r.lock);
  r.threads.push_back({std::move(t), std::move(finished)});
  return true;
}

OpenSessions& open_sessions() {
  static OpenSessions registry;
  return registry;
}

std::size_t open_session_count() {
  auto& r = open_sessions();
  std::lock_guard lock(r.lock);
  return r.sessions.size();
}

void wake_window(HWND window) { PostMessageW(window, WM_APP, 0, 0); }

}  // namespace vv::remote
