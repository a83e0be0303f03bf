#pragma once
// Process-wide registries of the remote sessions (their windows, their threads
// and the sessions now open) and the sign-in generation, so that the end of a
// sign-in can close them all with one call.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/worker.h"  // wake_window: the worker wake convention session threads use
#include "remote/session_state.h"

namespace vv::remote {

// The number of main windows that have returned: a remote session records it
// when opened and ends itself once it changes. Only close_sessions moves it on.
std::uint64_t signin_generation();
// True while the sign-in under which something was opened is still current.
bool same_signin(std::uint64_t recorded);

// Session windows get WM_CLOSE from close_sessions while registered; the
// keyboard hook finds the session of the window in front through them.
void register_session_window(HWND window, Session session);
// Drops the entry and with it the registry's reference to the session.
void unregister_session_window(HWND window);
// The session of a registered window, or none (under the read lock).
Session session_of_window(HWND window);

// Starts a named session thread that close_sessions joins; false when the
// system refused the thread.
bool start_session_thread(std::string name, std::function<void()> body);
// Session threads started and not yet joined by close_sessions.
std::size_t session_thread_count();

// One open session window, for the main window's list and the update offer.
struct OpenSession {
  std::string device_name;
  HWND window = nullptr;
  std::chrono::steady_clock::time_point opened{};
  std::string device_id;
};
void add_open_session(OpenSession session);
// Removes every entry of that window.
void remove_open_session(HWND window);
std::vector<OpenSession> open_sessions();
std::size_t open_session_count();
// True while a session window of that device is open.
bool session_open_for(const std::string& device_id);

// The end of a sign-in: moves the generation on, posts WM_CLOSE to every
// session window and joins the session threads, polling every 20 ms; after
// 15 s it logs that and leaves the rest running (they end by themselves).
void close_sessions();
// The same with another limit (tests).
void close_sessions_within(std::chrono::milliseconds limit);

}  // namespace vv::remote
