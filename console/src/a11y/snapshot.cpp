/*
 * Keeps the last snapshot and one pending invoke id per window in a global map behind a
 * reader/writer lock. Readers take copies, so no pointer into the map leaves the lock.
 */
#include "a11y/snapshot.h"

#include <atomic>
#include <unordered_map>
#include <utility>

namespace vv::a11y {
namespace {

struct WindowRecord {
  Snapshot snapshot;
  std::optional<std::uint64_t> invoke;
};

// Session windows and dialogs make several toolkit windows per process; each
// keeps its own record, found by its handle.
SRWLOCK g_lock = SRWLOCK_INIT;
std::unordered_map<HWND, WindowRecord> g_windows;
std::atomic<bool> g_requested{false};

}  // namespace

// find, not operator[]: an insertion under the shared lock would race with other readers.
Snapshot snapshot(HWND window) {
  AcquireSRWLockShared(&g_lock);
  const auto it = g_windows.find(window);
  Snapshot copy = it != g_windows.end() ? it->second.snapshot : Snapshot{};
  ReleaseSRWLockShared(&g_lock);
  return copy;
}

void publish(Snapshot next) {
  AcquireSRWLockExclusive(&g_lock);
  // The first publish creates the record; a pending invoke is left as it is.
  std::swap(g_windows[next.window].snapshot, next);
  ReleaseSRWLockExclusive(&g_lock);
  // The old list is freed outside the lock.
}

void set_pending_invoke(HWND window, std::uint64_t id) {
  AcquireSRWLockExclusive(&g_lock);
  // One slot: a second id set before the first is taken replaces it.
  g_windows[window].invoke = id;
  ReleaseSRWLockExclusive(&g_lock);
}

std::optional<std::uint64_t> take_pending_invoke(HWND window) {
  std::optional<std::uint64_t> id;
  AcquireSRWLockExclusive(&g_lock);
  // Reading empties the slot, so an id is handed out once.
  if (const auto it = g_windows.find(window); it != g_windows.end()) id = std::exchange(it->second.invoke, std::nullopt);
  ReleaseSRWLockExclusive(&g_lock);
  return id;
}

void forget(HWND window) {
  // Declared before the lock is taken, so the moved-out record is freed after its release.
  WindowRecord gone;
  AcquireSRWLockExclusive(&g_lock);
  if (const auto it = g_windows.find(window); it != g_windows.end()) {
    gone = std::move(it->second);
    g_windows.erase(it);
  }
  ReleaseSRWLockExclusive(&g_lock);
}

void mark_requested() { g_requested.store(true, std::memory_order_relaxed); }
bool requested() { return g_requested.load(std::memory_order_relaxed); }

}  // namespace vv::a11y
