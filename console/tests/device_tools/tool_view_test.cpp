// The tools' texts in their boxes: the common head's description in a narrow
// detail pane, a snapshot's items, a timeline row, a compared value. A longer wrap is cut at its
// box and the content below stays clear of it.
#include <gtest/gtest.h>

#include "api/api.h"
#include "checks/tool_list.h"
#include "device_tools/analysis_tools.h"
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

// A timeline row's text is at most 120 high: a customer's long answer is cut
// there, not drawn past the bottom the tool reports.
TEST(TimelineView, ALongEntryTextIsCutAtItsBox) {
  kit::testing::TestScale scale(L"96");
  kit::testing::WidgetWindow w(700, 600);
  ASSERT_TRUE(w.ok()) << w.error;
  kit::Ui& ui = w.ui();
  auto client = api::connect("http://127.0.0.1:9");
  ASSERT_TRUE(client.ok());
  TimelineState s;
  s.started = true;  // loaded before: no worker this frame
  std::string answer;
  while (answer.size() < 6000) answer += "Tiskalnik spet ne tiska, prosim pokličite me ";
  s.entries = {TimelineEntry{"Sporočilo stranki", "Ali tiskalnik dela? · odgovor: " + answer, 1772701620, "Ana"}};
  constexpr float x = 10, y = 10, width = 600;
  float h = 0;
  const auto shot = kit::testing::shoot_frame(ui, test::scratch_dir(L"device_tools"), false, [&] {
    gfx::fill_rect(ui.renderer, gfx::Rect{0, 0, 700, 600}, ui.palette.bg);
    h = draw_timeline_tool(ui, s, client.value(), "dev-1", x, y, width);
  });
  ASSERT_LT(y + h + 20, 600) << "the window must show what lies below the tool";
  const std::uint32_t bg = ui.palette.bg & 0xFFFFFF;
  const auto text_left = static_cast<std::uint32_t>(x + 332), text_right = static_cast<std::uint32_t>(x + width);
  EXPECT_GT(kit::testing::ink_in(shot.image, bg, text_left, static_cast<std::uint32_t>(y + h - 126), text_right,
                                 static_cast<std::uint32_t>(y + h)),
            0)
      << "the row's text is drawn";
  EXPECT_EQ(kit::testing::ink_in(shot.image, bg, text_left, static_cast<std::uint32_t>(y + h), text_right, 600), 0)
      << "pixels of the row's text under the tool's bottom";
}

// A compared value is at most 80 high: a long field of a device record is cut
// there, not drawn over the rows and the button below it.
TEST(CompareView, ALongValueIsCutAtItsBox) {
  kit::testing::TestScale scale(L"96");
  kit::testing::WidgetWindow w(700, 1000);
  ASSERT_TRUE(w.ok()) << w.error;
  kit::Ui& ui = w.ui();
  auto client = api::connect("http://127.0.0.1:9");
  ASSERT_TRUE(client.ok());
  CompareState s;
  s.search_started = true;  // the device list was read before: no worker this frame
  s.chosen = ChosenDevice{"dev-2", "Druga"};
  std::string seen;
  while (seen.size() < 6000) seen += "nazadnje viden v pisarni ";
  s.records = {nlohmann::json{{"lastSeenAt", seen}}, nlohmann::json{{"lastSeenAt", "2026-03-05T09:07:00Z"}}};
  constexpr float x = 10, y = 10, width = 600;
  float h = 0;
  const auto shot = kit::testing::shoot_frame(ui, test::scratch_dir(L"device_tools"), false, [&] {
    gfx::fill_rect(ui.renderer, gfx::Rect{0, 0, 700, 1000}, ui.palette.bg);
    h = draw_compare_tool(ui, s, client.value(), "dev-1", "Prva", x, y, width);
  });
  ASSERT_LT(y + h + 20, 1000) << "the window must show what lies below the tool";
  // The last row's value of the open device, above the button (6 + 42 below the row).
  const std::uint32_t bg = ui.palette.bg & 0xFFFFFF;
  const float c = (width - 170 - 16) / 2;
  const auto left = static_cast<std::uint32_t>(x + 170), right = static_cast<std::uint32_t>(x + 170 + c - 8);
  EXPECT_GT(kit::testing::ink_in(shot.image, bg, left, static_cast<std::uint32_t>(y + h - 48 - 88),
                                 right, static_cast<std::uint32_t>(y + h - 48)),
            0)
      << "the value is drawn";
  EXPECT_EQ(kit::testing::ink_in(shot.image, bg, static_cast<std::uint32_t>(x + 240), static_cast<std::uint32_t>(y + h - 48),
                                 right, 1000),
            0)
      << "pixels of the value beside the button and under the tool's bottom";
}

}  // namespace
}  // namespace vv::device_tools
