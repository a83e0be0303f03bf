// The devices shown lately, on an injected clock.
#include <gtest/gtest.h>

#include "device/view_cache.h"

namespace vv::device {
namespace {

using namespace std::chrono_literals;
// Lies well after the clock's epoch, so the tests can also step back from it.
const ViewClock::time_point t0 = ViewClock::time_point{} + 100000s;

// The limit is twelve entries. The first loop gives d0 to d11 rising times, then d0 and d1 are
// used again, which leaves d2 with the oldest time, t0 + 2 s. Using an entry renews its time but
// does not move it, so position says nothing about age.
TEST(ViewCache, TheThirteenthDeviceEvictsTheOneUnusedLongest) {
  DeviceViewCache cache;
  for (int i = 0; i < 12; ++i) find_or_create_view(cache, "d" + std::to_string(i), t0 + std::chrono::seconds(i));
  // d0 is drawn again: d1 is now the one unused longest.
  find_or_create_view(cache, "d0", t0 + 20s);
  ASSERT_EQ(cache.entries.size(), 12u);
  find_or_create_view(cache, "d1", t0 + 21s);  // one of the twelve: nothing goes
  EXPECT_EQ(cache.entries.size(), 12u);
  find_or_create_view(cache, "new", t0 + 22s);
  ASSERT_EQ(cache.entries.size(), 12u);
  std::vector<std::string> ids;
  for (const DeviceViewEntry& e : cache.entries) ids.push_back(e.device_id);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "d2"), 0) << "d2 was the least recently used";
  EXPECT_EQ(ids.back(), "new");
  EXPECT_EQ(ids.front(), "d0") << "the others keep their order";
}

// Eight hours are 28800 seconds, and an entry goes as soon as its age reaches that: 28799 stays,
// 28800 goes. Looking up "other" is what drops "old"; no separate clean-up call is made.
TEST(ViewCache, EntriesGoAfterEightHoursUnused) {
  const struct {
    std::chrono::seconds age;
    bool kept;
  } cases[] = {{28799s, true}, {28800s, false}, {40000s, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age.count());
    DeviceViewCache cache;
    find_or_create_view(cache, "old", t0).last_tab = 6;
    find_or_create_view(cache, "other", t0 + c.age);
    EXPECT_EQ(cache.entries.size(), c.kept ? 2u : 1u);
  }
  // A clock that went back measures no age: the entry stays.
  DeviceViewCache cache;
  find_or_create_view(cache, "later", t0 + 50000s);
  find_or_create_view(cache, "now", t0);
  EXPECT_EQ(cache.entries.size(), 2u);
}

// Tab 6 is "Pregledi" and is remembered; tab 9, "Datoteke", is not. The age limit is the same
// 28800 seconds as for dropping entries, and a time before the last use still counts as recent.
TEST(ViewCache, OnlyARecentChecksTabIsRemembered) {
  DeviceViewCache cache;
  find_or_create_view(cache, "checks", t0).last_tab = 6;
  find_or_create_view(cache, "files", t0).last_tab = 9;
  EXPECT_EQ(remembered_checks_tab(cache, "checks", t0 + 28799s), std::optional<std::size_t>(6));
  EXPECT_EQ(remembered_checks_tab(cache, "checks", t0 + 28800s), std::nullopt);
  EXPECT_EQ(remembered_checks_tab(cache, "checks", t0 - 5s), std::optional<std::size_t>(6));
  EXPECT_EQ(remembered_checks_tab(cache, "files", t0), std::nullopt);
  EXPECT_EQ(remembered_checks_tab(cache, "unknown", t0), std::nullopt);
  // The look-up reads only: nothing was dropped or touched.
  EXPECT_EQ(cache.entries.size(), 2u);
  EXPECT_EQ(cache.entries[0].last_used, t0);
}

TEST(ViewCache, TheSafeRebootOpensTheFirstDeviceTool) {
  DeviceViewCache cache;
  DeviceViewEntry& e = find_or_create_view(cache, "d", t0);
  e.checks.selection = 3;
  e.checks.detail_scroll = 120;
  show_safe_reboot_tool(cache, "d", t0 + 1s);
  // The detail scroll goes back to 0 along with the new selection, since 120 belonged to the tool
  // shown before. The entry is read through the cache again, so the check does not depend on e
  // staying valid across the call.
  EXPECT_EQ(cache.entries[0].checks.selection, 20u);
  EXPECT_EQ(cache.entries[0].checks.detail_scroll, 0);
  EXPECT_EQ(cache.entries[0].last_used, t0 + 1s);
}

}  // namespace
}  // namespace vv::device
