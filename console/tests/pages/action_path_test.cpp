// Filling an action's path from the open device and the selected row.
#include <gtest/gtest.h>

#include "pages/action_path.h"
#include "pages/action_rules.h"

namespace vv::pages {
namespace {

// The opens_device flag matters for escaping: with it the filled text is a bare device id, so
// "d/1" stays as it is instead of becoming "d%2F1".
ActionDescriptor action(std::string_view path, bool opens_device = false) {
  ActionDescriptor a{.label = "x", .method = "GET", .path = path};
  a.flags.needs_row = true;
  a.flags.opens_device = opens_device;
  return a;
}

TEST(ActionPath, RowValuesAndTheDeviceFillTheirPlaceholders) {
  // One value of each JSON kind. Numbers and booleans are written as text and a list is joined
  // with ", ", while null and an empty string count as no value.
  const auto row = nlohmann::json::parse(
      R"({"id":"a b/c","n":42,"f":1.5,"ok":true,"code":"SR 7/1","fileName":"kopija 2026.zip","deviceId":"d/1",
          "nothing":null,"list":["x","y z"],"obj":{"id":"1"},"empty":""})");
  const std::optional<std::string> dev = "dev?1";
  // Values are percent-encoded in the address part but left raw after the "|", where they form a
  // file name. The id "a b/c" thus becomes "a%20b%2Fc", while the code "SR 7/1" keeps its slash.
  const struct {
    ActionDescriptor action;
    const char* filled;  // nullptr: an error, nothing is sent
  } cases[] = {
      {action("/api/devices/{dev}/notes/{id}"), "/api/devices/dev%3F1/notes/a%20b%2Fc"},
      {action("/api/x/{n}/{f}/{ok}"), "/api/x/42/1.5/true"},
      {action("sheet:/api/service-orders/{id}/label.html|{code}-label"),
       "sheet:/api/service-orders/a%20b%2Fc/label.html|SR 7/1-label"},
      {action("save:/api/backups/{id}/download|{fileName}"), "save:/api/backups/a%20b%2Fc/download|kopija 2026.zip"},
      {action("web:/admin/#servis={id}"), "web:/admin/#servis=a%20b%2Fc"},
      {action("{deviceId}", true), "d/1"},
      {action("/api/x/{nothing}"), nullptr},
      {action("/api/x/{list}"), "/api/x/x%2C%20y%20z"},
      {action("save:/api/x/{n}/download|{list}.txt"), "save:/api/x/42/download|x, y z.txt"},
      {action("/api/x/{empty}"), nullptr},
      {action("/api/x/{missing}"), nullptr},
      // A file name without its value is left empty: the local file takes its default name.
      {action("save:/api/backups/{id}/download|{missing}"), "save:/api/backups/a%20b%2Fc/download|"},
      {action("sheet:/api/service-orders/{id}/label.html|{empty}-label"), "sheet:/api/service-orders/a%20b%2Fc/label.html|"},
      {action("save:/api/backups/{missing}/download|{fileName}"), nullptr},
      {action("{missing}", true), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action.path);
    auto r = fill_action_path(c.action, dev, row);
    // An address with a gap must fail as a whole; a half-filled path could reach a different
    // resource.
    if (!c.filled) {
      EXPECT_FALSE(r.ok());
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r.value(), c.filled);
  }
  // The split functions take the text after the "save:" or "sheet:" prefix. An empty name is
  // replaced only at this later step, which is why filling may leave it blank.
  EXPECT_EQ(safe_base_name(split_save_rest("/api/x|").name, default_download_name), "prenos.bin");
  EXPECT_EQ(sheet_file_name(split_sheet_rest("/api/x|").name), "list.html");
}

TEST(ActionPath, DevIsTheOpenDeviceOrElseARowKey) {
  const auto row = nlohmann::json::parse(R"({"dev":"from-row"})");
  // The open device wins over a row key of the same name; the row is used only when no device is
  // open. A failed fill turns into "" here and so shows as a mismatch.
  EXPECT_EQ(fill_action_path(action("/api/{dev}"), "open", row).value_or(""), "/api/open");
  EXPECT_EQ(fill_action_path(action("/api/{dev}"), std::nullopt, row).value_or(""), "/api/from-row");
  EXPECT_FALSE(fill_action_path(action("/api/{dev}"), std::nullopt, nlohmann::json::array()).ok());
  // With the device given, a null row is no obstacle, since no placeholder needs it.
  EXPECT_EQ(fill_placeholders("/api/devices/{dev}/messages", "7", nullptr).value_or(""), "/api/devices/7/messages");
}

}  // namespace
}  // namespace vv::pages
