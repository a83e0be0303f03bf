#include "a11y/snapshot.h"

#include <atomic>

namespace vv::a11y {
namespace {

SRWLOCK g_snapshot_lock = SRWLOCK_INIT;
Snapshot g_snapshot;
SRWLOCK g_invoke_lock = SRWLOCK_INIT;
std::optional<std::uint64_t> g_invoke;
std::atomic<bool> g_requested{false};

}  // namespace

Snapshot snapshot() {
  AcquireSRWLockExclusive(&g_snapshot_lock);
  Snapshot copy = g_snapshot;
  ReleaseSRWLockExclusive(&g_snapshot_lock);
  return copy;
}

void publish(Snapshot next) {
  AcquireSRWLockExclusive(&g_snapshot_lock);
  std::swap(g_snapshot, next);
  ReleaseSRWLockExclusive(&g_snapshot_lock);
  // The old list is freed outside the lock.
}

void set_pending_invoke(std::uint64_t id) {
  AcquireSRWLockExclusive(&g_invoke_lock);
  g_invoke = id;
  ReleaseSRWLockExclusive(&g_invoke_lock);
}

std::optional<std::uint64_t> take_pending_invoke() {
  AcquireSRWLockExclusive(&g_invoke_lock);
  std::optional<std::uint64_t> id = g_invoke;
  g_invoke.reset();
  ReleaseSRWLockExclusive(&g_invoke_lock);
  return id;
}

void mark_requested() { g_requested.store(true, std::memory_order_relaxed); }
bool requested() { return g_requested.load(std::memory_order_relaxed); }

}  // namespace vv::a11y
