// The device tabs and their commands.
#include <gtest/gtest.h>

#include "device/agent_command.h"
#include "device/overview_actions.h"
#include "device/page_state.h"

namespace vv::device {
namespace {

// Captions match byte for byte: "datoteke" in lower case, " Datoteke" with a leading space and the
// empty text give no index and are not custom. Index and custom flag are separate answers:
// "Procesi" has index 2 and "Zgodovina" index 12, yet neither counts as custom.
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
      // Actions with other paths are skipped, so the loop alone would also pass if it matched
      // nothing.
      if (!a.path.starts_with(prefix)) continue;
      ++commands;
      EXPECT_EQ(a.method, "POST") << a.label;
      // Every command but the console installation sends an "args" member.
      const bool has_args = !a.fields.empty() && a.fields[0].key.starts_with("args");
      EXPECT_EQ(has_args, a.path.substr(prefix.size()) != "console.install") << a.label;
      auto path = api::agent_command_path("dev", a.path.substr(prefix.size()));
      ASSERT_TRUE(path.ok());
    }
  // Pins how many actions took part. Adding or removing an agent command in overview_actions means
  // changing this number, and a changed prefix shows up here as 0.
  EXPECT_EQ(commands, 9u);
}

}  // namespace
}  // namespace vv::device
