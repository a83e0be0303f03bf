/*
 * Keeps a short list of per-device view state, searched linearly and pruned whenever an entry is
 * requested for use. The read-only lookup applies the same age rule but neither removes nor
 * refreshes anything. The returned reference points into the vector, so a later call that adds or
 * erases entries can invalidate it.
 */
#include "device/view_cache.h"

#include <algorithm>

#include "device/page_state.h"

namespace vv::device {
namespace {

// An entry from the future (the clock went back) has no measurable age.
bool stale(const DeviceViewEntry& e, ViewClock::time_point now) {
  return now >= e.last_used && now - e.last_used >= view_cache_lifetime;
}

}  // namespace

DeviceViewEntry& find_or_create_view(DeviceViewCache& cache, std::string_view device_id, ViewClock::time_point now) {
  // Expired entries go first, so a fresh one is evicted only when twelve remain. An age of exactly
  // 28800 seconds already counts as expired.
  std::erase_if(cache.entries, [&](const DeviceViewEntry& e) { return stale(e, now); });
  auto it = std::find_if(cache.entries.begin(), cache.entries.end(),
                         [&](const DeviceViewEntry& e) { return e.device_id == device_id; });
  if (it == cache.entries.end()) {
    if (cache.entries.size() >= view_cache_capacity) {
      // min_element keeps the first of equal readings.
      cache.entries.erase(std::min_element(cache.entries.begin(), cache.entries.end(),
                                           [](const DeviceViewEntry& a, const DeviceViewEntry& b) {
                                             return a.last_used < b.last_used;
                                           }));
    }
    cache.entries.push_back(DeviceViewEntry{ChecksTabState{}, nullptr, std::string(device_id), now, 0});
    it = cache.entries.end() - 1;
  }
  it->last_used = now;
  return *it;
}

std::optional<std::size_t> remembered_checks_tab(const DeviceViewCache& cache, std::string_view device_id,
                                                 ViewClock::time_point now) {
  for (const DeviceViewEntry& e : cache.entries)
    if (e.device_id == device_id) {
      if (!stale(e, now) && e.last_tab == checks_tab) return checks_tab;
      return std::nullopt;
    }
  return std::nullopt;
}

void show_safe_reboot_tool(DeviceViewCache& cache, std::string_view device_id, ViewClock::time_point now) {
  DeviceViewEntry& e = find_or_create_view(cache, device_id, now);
  // Values from 20 up select device tools, so 20 + 0 is the first; the scroll is reset because it
  // belonged to the previous selection.
  e.checks.selection = 20;
  e.checks.detail_scroll = 0;
}

}  // namespace vv::device
