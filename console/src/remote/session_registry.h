#pragma once
// Process-wide registries of the remote sessions: their windows, their threads
// and the sessions now open, so that the end of a sign-in can close them all.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "main/signin_generation.h"

namespace vv::remote {

struct SessionWindows {
  std::shared_mutex lock;
  std::vector<HWND> windows;
};
SessionWindows& session_windows();
void register_session_window(HWND window);
void unregister_session_window(HWND window);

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
SessionThreads& session_threads();

// Starts a named session thread and adds its handle to session_threads();
// false when the system refused the thread.
bool start_session_thread(std::string name, std::function<void()> body);

struct OpenSession {
  std::string device_id;
  std::string session_id;
};

struct OpenSessions {
  std::mutex lock;
  std::vector<OpenSession> sessions;
};
OpenSessions& open_sessions();
std::size_t open_session_count();

// The worker wake convention: WM_APP with both parameters 0; a failed post is ignored.
void wake_window(HWND window);

// True while the sign-in under which something was opened is still current.
inline bool same_signin(std::uint64_t recorded) {
  return recorded == main::signin_generation.load(std::memory_order_acquire);
}

}  // namespace vv::remote
