// A fresh page state.
#include <gtest/gtest.h>

#include <span>

#include "pages/page_state.h"

namespace vv::pages {
namespace {

constexpr device::ColumnDescriptor one_column[] = {{"Ime", "name"}};
// The endpoints cover a plain path, a command and a custom view, and two tabs have no columns, so
// the counts below show that each tab gets its element whatever its form.
constexpr device::TabDescriptor five_tabs[] = {
    {"A", "/api/a", one_column, {}}, {"B", "/api/b", one_column, {}}, {"C", "/api/c", {}, {}},
    {"D", "cmd:x.y", one_column, {}}, {"E", "custom:account", {}, {}},
};

TEST(PageState, AFreshStateHasOneNotLoadedElementPerTab) {
  const device::PageDescriptor page{"service", device::PageKind::Service, "Servis", "", five_tabs, {}};
  PageState s = new_page_state(page);
  // The state holds the address of the descriptor, not a copy, so the descriptor must outlive it.
  EXPECT_EQ(s.page, &page);
  ASSERT_EQ(s.tab_lists.size(), 5u);
  ASSERT_EQ(s.tab_fetches.size(), 5u);
  ASSERT_EQ(s.tab_errors.size(), 5u);
  ASSERT_EQ(s.tab_tables.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_FALSE(s.tab_lists[i].has_value());
    EXPECT_FALSE(s.tab_fetches[i].busy());
    EXPECT_TRUE(s.tab_errors[i].empty());
    EXPECT_EQ(s.tab_tables[i].row_height, 38);
    EXPECT_FALSE(s.tab_tables[i].selected.has_value());
  }
  EXPECT_EQ(s.selected_tab, 0u);
  EXPECT_FALSE(s.device_id.has_value());
  EXPECT_FALSE(s.initialised);
  EXPECT_TRUE(s.only_switch);  // only the service page starts with it on
  EXPECT_EQ(s.status_filter, "open");
  EXPECT_EQ(s.audit_limit, 200u);
  // A fresh device state holds JSON null here, which differs from an empty object.
  EXPECT_TRUE(device::DevicePageState{}.latest_metrics.is_null());

  // Two tabs of the same array: the sizes must follow the page's own span.
  const device::PageDescriptor other{"sessions", device::PageKind::Sessions, "Seje", "", std::span(five_tabs).first(2), {}};
  PageState t = new_page_state(other);
  EXPECT_FALSE(t.only_switch);
  EXPECT_EQ(t.tab_lists.size(), 2u);
}

}  // namespace
}  // namespace vv::pages
