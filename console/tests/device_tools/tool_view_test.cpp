// The tools' common head in a narrow detail pane: the description's box is 60
// high, so a longer wrap is cut there and the content below stays clear of it.
#include <gtest/gtest.h>

#include "base/files.h"
#include "device_tools/tool_view.h"
#include "checks/tool_list.h"
#include "gfx/image.h"
#include "gfx/test_helpers.h"
#include "gfx/text.h"
#include "kit/widget_window.h"

namespace vv::device_tools {
namespace {

TEST(ToolHead, ALongDescriptionIsCutAtItsBoxAboveTheContent) {
  const std::wstring shot = files::join(test::scratch_dir(L"device_tools"), L"glava.png");
  kit::testing::TestScale scale(L"96");
  testing_support::set_hook_variable(L"KX_SHOT", shot.c_str());
  kit::testing::WidgetWindow w(600, 400);
  ASSERT_TRUE(w.ok()) << w.error;
  constexpr std::size_t trend_row = 5;  // the longest description
  constexpr float x = 20, y = 30, width = 320;
  ToolHead head;
  float wrapped = 0;
  w.frame([&](kit::Ui& ui) {
    gfx::fill_rect(ui.renderer, gfx::Rect{0, 0, 600, 400}, ui.palette.bg);
    head = draw_tool_head(ui, trend_row, x, y, width, "t.head", "Osveži", true);
    wrapped = gfx::paragraph_height(ui.renderer, checks::tool_list[trend_row].description, gfx::TextStyle{12, 400, 0},
                                    width - 160);
  });
  testing_support::set_hook_variable(L"KX_SHOT", nullptr);
  ASSERT_GT(wrapped, 76) << "the narrow pane must wrap the description well past its 60-DIP box";
  EXPECT_FLOAT_EQ(head.content_top, y + 28 + 60 + 14);

  const auto bytes = files::read_all(shot);
  ASSERT_TRUE(bytes) << "the screenshot hook wrote the file";
  const auto image = gfx::decode_image(bytes.value(), 0xFFFFFFFF);
  ASSERT_TRUE(image);
  const std::uint32_t bg = w.ui().palette.bg;
  int drawn_below = 0;
  for (std::uint32_t py = static_cast<std::uint32_t>(y + 28 + 62); py < static_cast<std::uint32_t>(y + 28 + wrapped);
       ++py)
    for (std::uint32_t px = static_cast<std::uint32_t>(x); px < static_cast<std::uint32_t>(x + width - 160); ++px) {
      const std::uint8_t* p = &image->pixels[(std::size_t{py} * image->width + px) * 4];
      const std::uint32_t c = 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
      drawn_below += c != bg;
    }
  EXPECT_EQ(drawn_below, 0) << "pixels of the description under its box";
}

}  // namespace
}  // namespace vv::device_tools
