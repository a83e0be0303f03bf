#pragma once
// The devices shown lately on the main window's thread: per device the checks
// tab's place and the own tab drawn last, so a device opened again comes back
// where it was. At most 12 entries, each dropped after 8 hours unused. The
// clock is the caller's, so the rules can be tested on an injected time.
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vv::device {

using ViewClock = std::chrono::steady_clock;

inline constexpr std::size_t view_cache_capacity = 12;
inline constexpr std::chrono::seconds view_cache_lifetime{28800};

// The checks tab's place for one device: 0-19 a check, 20 + k the k-th device tool.
struct ChecksTabState {
  std::size_t selection = 0;
  float detail_scroll = 0;
};

struct DeviceViewEntry {
  ChecksTabState checks;
  // The rest of the checks tab's state (its runs, results and tools), of a
  // type the checks module above this one defines; the device page makes it
  // and it goes with the entry.
  std::shared_ptr<void> checks_tab;
  std::string device_id;
  ViewClock::time_point last_used{};
  std::size_t last_tab = 0;
};

// Insertion order; at most one entry per device id. Owned by the main window's
// state and lent to the device page, never a thread-local.
struct DeviceViewCache {
  std::vector<DeviceViewEntry> entries;
};

// Drops entries 8 hours unused (an entry whose age cannot be measured stays),
// finds the device's entry or makes one (evicting the least recently used of
// 12, the first of equal ones), and marks it used now.
DeviceViewEntry& find_or_create_view(DeviceViewCache& cache, std::string_view device_id, ViewClock::time_point now);

// Read only: the checks tab when the device's entry remembers it and is under
// 8 hours old (or of an age that cannot be measured); none otherwise.
std::optional<std::size_t> remembered_checks_tab(const DeviceViewCache& cache, std::string_view device_id,
                                                 ViewClock::time_point now);

// The overview's "Varen ponovni zagon …": the checks tab opens on its first device tool.
void show_safe_reboot_tool(DeviceViewCache& cache, std::string_view device_id, ViewClock::time_point now);

}  // namespace vv::device
