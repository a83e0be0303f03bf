// Findings drawn as status lines: the level's word in its 80-DIP column right
// of the dot, the title from 96 DIPs, each line at least 28 DIPs high.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "checks/status_lines.h"
#include "gfx/text.h"
#include "kit/widget_window.h"

namespace vv::checks {
namespace {

using kit::testing::WidgetWindow;

// Returns the first recorded text that matches exactly, or null. The pointer leads into the
// renderer's own list, so use it before anything more is drawn.
const gfx::RecordedText* drawn(WidgetWindow& w, std::string_view text) {
  for (const gfx::RecordedText& t : w.ui().renderer.texts)
    if (t.text == text) return &t;
  return nullptr;
}

TEST(StatusLines, CaptionColumnAndLineHeights) {
  kit::testing::TestScale scale(L"96");
  WidgetWindow w(900, 600);
  ASSERT_TRUE(w.ok()) << w.error;
  // Has to be on before the frame is drawn, since the captions are looked up among the recorded
  // texts.
  w.ui().renderer.record_on = true;
  const std::vector<ScriptFinding> lines{{"Disk C je skoraj poln", "", FindingLevel::Opoz},
                                         {"Posodobitve", "Zadnja pred 3 dnevi", FindingLevel::Ok}};
  float height = 0, title = 0, title2 = 0, detail = 0;
  w.frame([&](kit::Ui& ui) {
    height = draw_status_lines(ui, lines, 40, 100, 600);
    // Measured at the width the texts get: 600 less the 96 before the title leaves 504.
    title = gfx::paragraph_height(ui.renderer, lines[0].title, gfx::TextStyle{12.5f, 600, 0}, 504);
    title2 = gfx::paragraph_height(ui.renderer, lines[1].title, gfx::TextStyle{12.5f, 600, 0}, 504);
    detail = gfx::paragraph_height(ui.renderer, lines[1].detail, gfx::TextStyle{12, 400, 0}, 504);
  });
  const gfx::RecordedText* warn = drawn(w, "Opozorilo");
  ASSERT_NE(warn, nullptr);
  EXPECT_FLOAT_EQ(warn->rect.x, 56);  // x + 16
  EXPECT_FLOAT_EQ(warn->rect.y, 100);
  EXPECT_FLOAT_EQ(warn->rect.w, 80);
  EXPECT_FLOAT_EQ(warn->rect.h, 18);
  // The empty detail adds no height here, so only the title counts, and 10 DIPs of spacing follow.
  const float first = std::max(title + 1, 18.0f) + 10;
  const gfx::RecordedText* ok = drawn(w, "V redu");
  ASSERT_NE(ok, nullptr);
  EXPECT_FLOAT_EQ(ok->rect.x, 56);
  EXPECT_FLOAT_EQ(ok->rect.y, 100 + first);
  ASSERT_GT(title, 0);
  // The returned height covers both lines, including the spacing after the last, so a caller can
  // place what follows at y plus this value.
  EXPECT_FLOAT_EQ(height, first + std::max(title2 + detail + 1, 18.0f) + 10);
}

}  // namespace
}  // namespace vv::checks
