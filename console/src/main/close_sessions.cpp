/*
 * Ends the remote sessions: bumps the sign-in generation, posts WM_CLOSE to the registered
 * windows, then polls the thread registry until it is empty or the limit passes. Thread handles
 * move from the registry to a local list, so joining never holds the registry lock.
 */
#include "main/close_sessions.h"

#include <thread>
#include <vector>

#include "log/log.h"
#include "main/signin_generation.h"
#include "remote/session_registry.h"

namespace vv::main {

void close_sessions() { close_sessions_within(std::chrono::seconds(15)); }

void close_sessions_within(std::chrono::milliseconds limit) {
  // Before any WM_CLOSE, so a session window woken by it already sees the new value.
  signin_generation.fetch_add(1, std::memory_order_acq_rel);
  {
    auto& windows = remote::session_windows();
    std::shared_lock lock(windows.lock);
    for (HWND w : windows.windows) PostMessageW(w, WM_CLOSE, 0, 0);
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::vector<remote::SessionThread> pending;
  auto& registry = remote::session_threads();
  for (;;) {
    {
      std::lock_guard lock(registry.lock);
      // Repeated each round, so a thread registered during the wait is collected too.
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
      // A thread may have registered since the sweep above, so an empty local list is not enough.
      std::lock_guard lock(registry.lock);
      if (registry.threads.empty()) return;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      log::event("Zaključek vseh sej ni bil potrjen v 15 sekundah.");
      // Destroying a joinable std::thread calls std::terminate, so threads still running are
      // detached.
      for (auto& t : pending)
        if (t.thread.joinable()) t.thread.detach();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace vv::main
