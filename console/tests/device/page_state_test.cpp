// A fresh page state and the device tabs.
#include <gtest/gtest.h>

#include "device/agent_command.h"
#include "device/overview_actions.h"
#include "device/page_state.h"

namespace vv::device {
namespace {

constexpr ColumnDescriptor one_column[] = {{"Ime", "name"}};
constexpr TabDescriptor five_tabs[] = {
    {"A", "/api/a", one_column, {}}, {"B", "/api/b", one_column, {}}, {"C", "/api/c", {}, {}},
    {"D", "cmd:x.y", one_column, {}}, {"E", "custom:account", {}, {}},
};

TEST(PageState, AFreshStateHasOneNotLoadedElementPerTab) {
  const PageDescriptor page{"service", "Servis", "", five_tabs, {}};
  DevicePageState s = new_device_page_state(page);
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
  EXPECT_TRUE(s.only_switch);  // only the page "service" starts with it on
  EXPECT_EQ(s.status_filter, "open");
  EXPECT_EQ(s.audit_limit, 200u);
  EXPECT_EQ(s.row_limit, 200u);
  EXPECT_EQ(s.safe_phase, SafePhase::Idle);
  EXPECT_EQ(s.device_answers, Reachability::Pending);
  EXPECT_EQ(s.confirm_minutes, 0u);
  EXPECT_TRUE(s.latest_metrics.is_null());
  EXPECT_EQ(s.file_table.row_height, 0);  // the files list keeps the table's own default

  const PageDescriptor other{"sessions", "Seje", "", std::span(five_tabs).first(2), {}};
  DevicePageState t = new_device_page_state(other);
  EXPECT_FALSE(t.only_switch);
  EXPECT_EQ(t.tab_lists.size(), 2u);
}

TEST(PageState, DeviceTabsAreFoundByTheirExactCaption) {
  const struct {
    const char* caption;
    std::optional<std::size_t> index;
    bool own;
  } cases[] = {
      {"Pregled", 0, true},          {"Meritve v živo", 1, true},    {"Procesi", 2, false},
      {"Ukaz", 4, true},             {"Varna sprememba", 5, true},   {"Pregledi", 6, true},
      {"Datoteke", 9, true},         {"Zgodovina", 12, false},       {"Diagnostika", 13, true},
      {"datoteke", std::nullopt, false}, {" Datoteke", std::nullopt, false}, {"", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(device_tab_index(c.caption), c.index);
    EXPECT_EQ(is_custom_device_tab(c.caption), c.own);
  }
}

TEST(PageState, OverviewCommandsPostToTheAgentCommandPath) {
  std::size_t commands = 0;
  for (const auto& group : overview_actions)
    for (const ActionDescriptor& a : group) {
      const std::string_view prefix = "/api/devices/{dev}/commands/";
      if (!a.path.starts_with(prefix)) continue;
      ++commands;
      EXPECT_EQ(a.method, "POST") << a.label;
      // Every command but the console installation sends an "args" member.
      const bool has_args = !a.fields.empty() && a.fields[0].key.starts_with("args");
      EXPECT_EQ(has_args, a.path.substr(prefix.size()) != "console.install") << a.label;
      auto path = agent_command_path("dev", a.path.substr(prefix.size()));
      ASSERT_TRUE(path.ok());
    }
  EXPECT_EQ(commands, 9u);
}

}  // namespace
}  // namespace vv::device
