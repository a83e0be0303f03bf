// The reconnection worker's notice in the main window: drawn while there is
// one, gone once the worker cleared it.
#include <gtest/gtest.h>

#include "kit/widget_window.h"
#include "remote/session_open.h"
#include "shell/reconnect_notice.h"

namespace vv::shell {
namespace {

using kit::testing::WidgetWindow;

// Compares whole strings against the texts the renderer recorded, so it finds something only after
// record_on was set and a frame was drawn.
bool drawn(WidgetWindow& w, const std::string& text) {
  for (const gfx::RecordedText& t : w.ui().renderer.texts)
    if (t.text == text) return true;
  return false;
}

TEST(ReconnectNotice, ShownWhileTheWorkerHasOne) {
  WidgetWindow w(1000, 700);
  ASSERT_TRUE(w.ok()) << w.error;
  w.ui().renderer.record_on = true;
  const gfx::Rect area{248, 40, 752, 660};
  const std::string text = "Računalnik Pisarna 1 se znova zaganja (12 s). Povezal se bom sam …";
  remote::set_reconnect_notice(text);
  w.frame([&](kit::Ui& ui) { draw_reconnect_notice(ui, area); });
  EXPECT_TRUE(drawn(w, text));
  // The notice must stay right of the area's left edge and above its bottom, so it does not run
  // into what lies outside the area.
  for (const gfx::RecordedText& t : w.ui().renderer.texts)
    if (t.text == text) {
      EXPECT_GE(t.rect.x, area.x);
      EXPECT_LE(t.rect.y + t.rect.h, area.y + area.h);
    }
  // The notice is shared state outside the window, and an empty text clears it. The next frame
  // must then draw nothing of it.
  remote::set_reconnect_notice(std::string());
  w.frame([&](kit::Ui& ui) { draw_reconnect_notice(ui, area); });
  EXPECT_FALSE(drawn(w, text));
}

}  // namespace
}  // namespace vv::shell
