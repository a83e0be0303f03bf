// The tools' common head in a narrow detail pane: the description's box is 60
// high, so a longer wrap is cut there and the content below stays clear of it.
#include <gtest/gtest.h>

#include "api/api.h"
#include "checks/tool_list.h"
#include "device_tools/snapshot_tool.h"
#include "device_tools/tool_view.h"
#include "gfx/test_helpers.h"
#include "gfx/text.h"
#include "kit/frame_shot.h"
#include "kit/widget_window.h"

namespace vv::device_tools {
namespace {

TEST(ToolHead, ALongDescriptionIsCutAtItsBoxAboveTheContent) {
  kit::testing::TestScale scale(L"96");
  kit::testing::WidgetWindow w(600, 400);
  ASSERT_TRUE(w.ok()) << w.error;
  kit::Ui& ui = w.ui();
  constexpr std::size_t trend_row = 5;  // the longest description
  constexpr float x = 20, y = 30, width = 320;
  ToolHead head;
  const auto shot = kit::testing::shoot_frame(ui, test::scratch_dir(L"device_tools"), false, [&] {
    gfx::fill_rect(ui.renderer, gfx::Rect{0, 0, 600, 400}, ui.palette.bg);
    head = draw_tool_head(ui, trend_row, x, y, width, "t.head", "Osveži", true);
  });
  const float wrapped = gfx::paragraph_height(ui.renderer, checks::tool_list[trend_row].description,
                                              gfx::TextStyle{12, 400, 0}, width - 160);
  ASSERT_GT(wrapped, 76) << "the narrow pane must wrap the description well past its 60-DIP box";
  EXPECT_FLOAT_EQ(head.content_top, y + 28 + 60 + 14);

  const std::uint32_t bg = ui.palette.bg & 0xFFFFFF;
  EXPECT_EQ(kit::testing::ink_in(shot.image, bg, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y + 28 + 62),
                                 static_cast<std::uint32_t>(x + width - 160), static_cast<std::uint32_t>(y + 28 + wrapped)),
            0)
      << "pixels of the description under its box";
}

// An item of the device's own text is cut at its box: a changed value is
// at most 80 high, a section's items 400, whatever their length.
TEST(SnapshotView, LongItemsAreCutAtTheirBoxes) {
  kit::testing::TestScale scale(L"96");
  kit::testing::WidgetWindow w(700, 500);
  ASSERT_TRUE(w.ok()) << w.error;
  kit::Ui& ui = w.ui();
  auto client = api::connect("http://127.0.0.1:9");
  ASSERT_TRUE(client.ok());
  std::string long_item;
  while (long_item.size() < 6000) long_item += "C:\\Programi\\dolga pot do programa ";
  const auto height = [&](const std::string& item, bool with_baseline) {
    SnapshotState s;
    s.snapshot = checks::SnapshotSections{{"Zagonski programi", {item}}};
    if (with_baseline) {
      s.baseline = checks::Snapshot{};
      s.baseline_label = "1. 3. 2026 10:00";
      s.drift = {DriftEntry{"Zagonski programi", {item}, {item}}};
    }
    float h = 0;
    (void)kit::testing::shoot_frame(ui, test::scratch_dir(L"device_tools"), false, [&] {
      gfx::fill_rect(ui.renderer, gfx::Rect{0, 0, 700, 500}, ui.palette.bg);
      h = draw_snapshot_tool(ui, s, client.value(), "dev-1", "Pisarna", 10, 10, 600);
    });
    return h;
  };
  const float short_drift = height("a", true), long_drift = height(long_item, true);
  EXPECT_GT(long_drift, short_drift);
  EXPECT_LE(long_drift, short_drift + 2 * 80) << "the added and the removed line, 80 each at most";
  const float short_list = height("a", false), long_list = height(long_item, false);
  EXPECT_GT(long_list, short_list);
  EXPECT_LE(long_list, short_list + 400);
}

}  // namespace
}  // namespace vv::device_tools
