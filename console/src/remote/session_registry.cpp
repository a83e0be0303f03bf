#include "remote/session_registry.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "base/threads.h"
#include "log/log.h"

namespace vv::remote {
namespace {

// 1 at start; each returned main window moves it on.
std::atomic<std::uint64_t> generation{1};

struct SessionWindow {
  HWND window = nullptr;
  Session session;
};
struct SessionWindows {
  std::shared_mutex lock;
  std::vector<SessionWindow> windows;
};
SessionWindows& session_windows() {
  static SessionWindows registry;
  return registry;
}

// A session thread with the flag it raises as its last act, so a closer can
// join it without waiting.
struct SessionThread {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> finished;
};
struct SessionThreads {
  std::mutex lock;
  std::vector<SessionThread> threads;
};
SessionThreads& session_threads() {
  static SessionThreads registry;
  return registry;
}

struct OpenSessions {
  std::mutex lock;
  std::vector<OpenSession> sessions;
};
OpenSessions& open_session_list() {
  static OpenSessions registry;
  return registry;
}

}  // namespace

std::uint64_t signin_generation() { return generation.load(std::memory_order_acquire); }

bool same_signin(std::uint64_t recorded) { return recorded == signin_generation(); }

void register_session_window(HWND window, Session session) {
  auto& r = session_windows();
  std::unique_lock lock(r.lock);
  r.windows.push_back({window, std::move(session)});
}

void unregister_session_window(HWND window) {
  Session dropped;  // released after the lock, so no session ends inside it
  auto& r = session_windows();
  std::unique_lock lock(r.lock);
  for (auto it = r.windows.begin(); it != r.windows.end();) {
    if (it->window == window) {
      dropped = std::move(it->session);
      it = r.windows.erase(it);
    } else {
      ++it;
    }
  }
}

Session session_of_window(HWND window) {
  if (!window) return nullptr;
  auto& r = session_windows();
  std::shared_lock lock(r.lock);
  for (const SessionWindow& w : r.windows)
    if (w.window == window) return w.session;
  return nullptr;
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
  std::vector<SessionThread> ended;  // joined after the lock
  {
    auto& r = session_threads();
    std::lock_guard lock(r.lock);
    // Threads that already ended leave the list here, so a long sign-in does
    // not collect one handle per session.
    for (auto it = r.threads.begin(); it != r.threads.end();) {
      if (it->finished->load(std::memory_order_acquire)) {
        ended.push_back(std::move(*it));
        it = r.threads.erase(it);
      } else {
        ++it;
      }
    }
    r.threads.push_back({std::move(t), std::move(finished)});
  }
  for (auto& e : ended) e.thread.join();
  return true;
}

std::size_t session_thread_count() {
  auto& r = session_threads();
  std::lock_guard lock(r.lock);
  return r.threads.size();
}

void add_open_session(OpenSession session) {
  auto& r = open_session_list();
  std::lock_guard lock(r.lock);
  r.sessions.push_back(std::move(session));
}

void remove_open_session(HWND window) {
  auto& r = open_session_list();
  std::lock_guard lock(r.lock);
  std::erase_if(r.sessions, [&](const OpenSession& s) { return s.window == window; });
}

std::vector<OpenSession> open_sessions() {
  auto& r = open_session_list();
  std::lock_guard lock(r.lock);
  return r.sessions;
}

std::size_t open_session_count() {
  auto& r = open_session_list();
  std::lock_guard lock(r.lock);
  return r.sessions.size();
}

bool session_open_for(const std::string& device_id) {
  auto& r = open_session_list();
  std::lock_guard lock(r.lock);
  return std::any_of(r.sessions.begin(), r.sessions.end(),
                     [&](const OpenSession& s) { return !device_id.empty() && s.device_id == device_id; });
}

void close_sessions() { close_sessions_within(std::chrono::seconds(15)); }

void close_sessions_within(std::chrono::milliseconds limit) {
  // Before any WM_CLOSE, so a session window woken by it already sees the new value.
  generation.fetch_add(1, std::memory_order_acq_rel);
  {
    auto& windows = session_windows();
    std::shared_lock lock(windows.lock);
    for (const SessionWindow& w : windows.windows) PostMessageW(w.window, WM_CLOSE, 0, 0);
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::vector<SessionThread> pending;
  auto& registry = session_threads();
  for (;;) {
    {
      std::lock_guard lock(registry.lock);
      for (auto& t : registry.threads) pending.push_back(std::move(t));
      registry.threads.clear();
    }
    // Joining happens without the lock, and only for threads that have finished.
    for (auto it = pending.begin(); it != pending.end();) {
      if (it->finished->load(std::memory_order_acquire)) {
        if (it->thread.joinable()) it->thread.join();
        it = pending.erase(it);
      } else {
        ++it;
      }
    }
    if (pending.empty()) {
      std::lock_guard lock(registry.lock);
      if (registry.threads.empty()) return;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      log::event("Zaključek vseh sej ni bil potrjen v 15 sekundah.");
      for (auto& t : pending)
        if (t.thread.joinable()) t.thread.detach();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace vv::remote
