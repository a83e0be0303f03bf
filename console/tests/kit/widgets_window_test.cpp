#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "base/files.h"
#include "gfx/test_helpers.h"
#include "gfx/text.h"
#include "kit/clipboard.h"
#include "kit/metric_chart.h"
#include "kit/table.h"
#include "kit/toasts.h"
#include "kit/widgets.h"
#include "log/log.h"
#include "support/temp_dir.h"
#include "support/thread_exit.h"
#include "widget_window.h"
#include "support/test_hooks.h"

namespace vv::kit {
namespace {

using testing::WidgetWindow;
const gfx::TextStyle body{13, 400, 0};
const gfx::Rect rect_a{10, 10, 100, 30}, rect_b{200, 10, 100, 30}, rect_c{400, 10, 100, 30};

class Widgets : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w.ok()) << w.error;
    w.ui().renderer.record_on = true;
  }
  bool recorded(std::string_view text) {
    return std::any_of(w.ui().renderer.texts.begin(), w.ui().renderer.texts.end(),
                       [&](const gfx::RecordedText& t) { return t.text == text; });
  }
  WidgetWindow w;
};

struct Clicks {
  int a = 0, b = 0, c = 0;
  void draw(Ui& ui) {
    a += button(ui, "t.a", rect_a, "A", body);
    b += button(ui, "t.b", rect_b, "B", body);
    c += button(ui, "t.c", rect_c, "C", body);
  }
};

// The leave a hidden or quickly left window gets right after the button-up
// must not cost the click it ends.
TEST_F(Widgets, ALeaveAfterTheReleaseKeepsTheClick) {
  Clicks k;
  auto draw = [&](Ui& ui) { k.draw(ui); };
  w.move(20, 20);
  w.press(20, 20);
  w.frame(draw);
  w.release(20, 20);
  w.leave();
  w.frame(draw);
  EXPECT_EQ(k.a, 1);
  w.frame(draw);
  EXPECT_EQ(w.ui().hover, 0u);  // the leave still counts from the next frame on
}

TEST_F(Widgets, ClickNeedsPressAndReleaseOnTheSameWidget) {
  Clicks k;
  auto draw = [&](Ui& ui) { k.draw(ui); };
  w.move(20, 20);
  w.press(20, 20);
  w.frame(draw);
  EXPECT_EQ(w.ui().active, widget_id("t.a"));
  w.release(21, 21);
  w.frame(draw);
  EXPECT_EQ(k.a, 1);
  // Down on A, up on B: neither.
  w.press(20, 20);
  w.frame(draw);
  w.move(210, 20);
  w.release(210, 20);
  w.frame(draw);
  EXPECT_EQ(k.a, 1);
  EXPECT_EQ(k.b, 0);
  EXPECT_EQ(w.ui().active, 0u);
}

TEST_F(Widgets, ChangedHoverAsksForOneMoreFrame) {
  Clicks k;
  auto draw = [&](Ui& ui) { k.draw(ui); };
  w.frame(draw);
  w.move(220, 20);
  w.frame(draw);
  EXPECT_EQ(w.ui().hover, widget_id("t.b"));
  EXPECT_TRUE(w.wants_frame());
  w.frame(draw);
  EXPECT_EQ(w.ui().hover_prev, widget_id("t.b"));
  EXPECT_FALSE(w.wants_frame());
}

// The frame sets the cursor it asks for; one set by something else since the
// pointer last moved in (a WM_SETCURSOR) is replaced on the next frame.
TEST_F(Widgets, TheFrameSetsTheCursorItAsksFor) {
  Clicks k;
  auto draw = [&](Ui& ui) { k.draw(ui); };
  const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND), arrow = LoadCursorW(nullptr, IDC_ARROW);
  w.move(20, 20);
  w.frame(draw);
  EXPECT_EQ(GetCursor(), hand);
  w.move(150, 20);
  w.frame(draw);
  EXPECT_EQ(GetCursor(), arrow);
  w.move(220, 20);
  w.frame(draw);
  EXPECT_EQ(GetCursor(), hand);
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  SendMessageW(w.hwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(w.hwnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  w.move(221, 20);
  w.frame(draw);
  EXPECT_EQ(GetCursor(), hand);
  EXPECT_EQ(w.ui().hover, widget_id("t.b"));
}

TEST_F(Widgets, ClipRectangleHidesWidgetsFromThePointer) {
  int clicks = 0;
  auto draw = [&](Ui& ui) {
    ui.clip = gfx::Rect{0, 0, 50, 600};
    clicks += interact(ui, 77, rect_b);
    ui.clip.reset();
  };
  w.move(220, 20);
  w.press(220, 20);
  w.frame(draw);
  w.release(220, 20);
  w.frame(draw);
  EXPECT_EQ(w.ui().hover, 0u);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(w.ui().press_taken);
}

TEST_F(Widgets, TabWalksFocusAndEnterOrSpaceActivates) {
  Clicks k;
  bool disabled_clicked = false;
  auto draw = [&](Ui& ui) {
    k.draw(ui);
    disabled_clicked |= icon_text_button(ui, "t.off", {10, 100, 100, 30}, "\xEE\x9C\xBE", "Ne", ButtonStyle::Primary,
                                         body, false);
  };
  w.frame(draw);
  EXPECT_EQ(w.ui().focus_order.size(), 3u);  // the disabled button is not reachable
  w.key(VK_TAB);
  w.frame(draw);
  EXPECT_EQ(w.ui().focus, widget_id("t.a"));
  w.key(VK_TAB);
  w.frame(draw);
  EXPECT_EQ(w.ui().focus, widget_id("t.b"));
  WidgetWindow::hold(VK_SHIFT, true);
  w.key(VK_TAB);
  w.frame(draw);
  WidgetWindow::hold(VK_SHIFT, false);
  EXPECT_EQ(w.ui().focus, widget_id("t.a"));
  w.key(VK_RETURN);
  w.frame(draw);
  w.frame(draw);  // the activation clicks in the next frame
  EXPECT_EQ(k.a, 1);
  EXPECT_TRUE(w.ui().repaint);  // and what it changed is drawn by one more, though no input follows
  w.key(VK_TAB);
  w.frame(draw);
  w.chars(L" ");
  w.frame(draw);
  w.frame(draw);
  EXPECT_EQ(k.b, 1);
  // A mouse press hides the focus ring: Enter no longer activates.
  w.press(600, 500);
  w.release(600, 500);
  w.frame(draw);
  w.key(VK_RETURN);
  w.frame(draw);
  w.frame(draw);
  EXPECT_EQ(k.a + k.b + k.c, 2);
  EXPECT_FALSE(disabled_clicked);
}

TEST_F(Widgets, ModalStashKeepsWidgetsOutOfTheFocusOrder) {
  Clicks k;
  w.ui().input_stash = FrameInput{};
  w.frame([&](Ui& ui) { k.draw(ui); });
  EXPECT_TRUE(w.ui().focus_order.empty());
}

TEST_F(Widgets, CheckboxAndSwitchFlipTheCallersFlag) {
  bool check = false, on = true;
  auto draw = [&](Ui& ui) {
    checkbox(ui, "t.chk", 10, 100, "Zapomni si me", check);
    toggle_switch(ui, "t.sw", 10, 150, "", on);
  };
  w.press(15, 110);
  w.release(15, 110);
  w.frame(draw);
  EXPECT_TRUE(check);
  EXPECT_TRUE(recorded("Zapomni si me"));
  w.press(45, 160);  // inside the 36 x 20 switch
  w.release(45, 160);
  w.frame(draw);
  EXPECT_FALSE(on);
  w.press(60, 160);  // beyond an unlabelled switch
  w.release(60, 160);
  w.frame(draw);
  EXPECT_FALSE(on);
}

TEST_F(Widgets, TextInputEditsSlovenianTextWithRealKeysAndClipboard) {
  std::string text, pass;
  bool enter = false;
  int clicks = 0;
  auto draw = [&](Ui& ui) {
    enter = text_input(ui, "t.in", {10, 10, 400, 40}, text, "I\xC5\xA1\xC4\x8Di", false, 0, body);
    text_input(ui, "t.pw", {10, 60, 400, 40}, pass, "", true, 0, body);
    clicks += button(ui, "t.ok", {10, 120, 100, 30}, "V redu", body);
  };
  w.frame(draw);
  EXPECT_TRUE(recorded("I\xC5\xA1\xC4\x8Di"));  // the placeholder
  w.press(20, 30);
  w.release(20, 30);
  w.frame(draw);
  ASSERT_EQ(w.ui().focus, widget_id("t.in"));
  w.chars(L"\u010Ce\u0161nja je \u017Eoga");
  w.frame(draw);
  EXPECT_EQ(text, "\xC4\x8C" "e\xC5\xA1nja je \xC5\xBEoga");
  EXPECT_EQ(w.ui().caret, 14u);
  WidgetWindow::hold(VK_CONTROL, true);
  w.key(VK_BACK);  // Ctrl+Backspace removes the last word
  w.key(VK_LEFT);  // Ctrl+Left to the start of "je"
  w.frame(draw);
  WidgetWindow::hold(VK_CONTROL, false);
  EXPECT_EQ(text, "\xC4\x8C" "e\xC5\xA1nja je ");
  EXPECT_EQ(w.ui().caret, 7u);
  w.key(VK_LEFT);
  w.key(VK_BACK);
  w.frame(draw);
  EXPECT_EQ(text, "\xC4\x8C" "e\xC5\xA1nj je ");
  EXPECT_EQ(w.ui().caret, 5u);
  // Select all, then paste from the real clipboard over it.
  ASSERT_TRUE(clipboard_write_text(nullptr, "ra\xC4\x8Dunalnik\r\n"));
  WidgetWindow::hold(VK_CONTROL, true);
  w.key('A');
  w.key('V');
  w.frame(draw);
  WidgetWindow::hold(VK_CONTROL, false);
  EXPECT_EQ(text, "ra\xC4\x8Dunalnik");
  EXPECT_EQ(w.ui().caret, 10u);
  // Enter is the caller's; it does not click the focused-looking button.
  w.key(VK_RETURN);
  w.frame(draw);
  EXPECT_TRUE(enter);
  w.frame(draw);
  EXPECT_FALSE(enter);
  EXPECT_EQ(clicks, 0);
  // Clicking far right of the text puts the caret at the end.
  w.press(390, 30);
  w.release(390, 30);
  w.frame(draw);
  EXPECT_EQ(w.ui().caret, 10u);
  // Tab moves on to the password field; it shows bullets and never copies.
  w.key(VK_TAB);
  w.frame(draw);
  ASSERT_EQ(w.ui().focus, widget_id("t.pw"));
  w.chars(L"\u0161ifra");
  w.frame(draw);
  EXPECT_EQ(pass, "\xC5\xA1ifra");
  EXPECT_TRUE(recorded("\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2"));
  EXPECT_FALSE(recorded("\xC5\xA1ifra"));
  WidgetWindow::hold(VK_CONTROL, true);
  w.key('C');
  w.frame(draw);
  WidgetWindow::hold(VK_CONTROL, false);
  EXPECT_EQ(clipboard_get_text(), "ra\xC4\x8Dunalnik\r\n");
}

TEST_F(Widgets, TextAreaAppendsLinesAndPastesWithoutCarriageReturns) {
  std::string text = "a";
  auto draw = [&](Ui& ui) { text_area(ui, "t.area", {10, 10, 400, 200}, text); };
  w.press(20, 20);
  w.release(20, 20);
  w.frame(draw);
  w.chars(L"\u017E");
  w.key(VK_RETURN);
  w.frame(draw);
  EXPECT_EQ(text, "a\xC5\xBE\n");
  ASSERT_TRUE(clipboard_write_text(nullptr, "x\r\ny"));
  WidgetWindow::hold(VK_CONTROL, true);
  w.key('V');
  w.frame(draw);
  WidgetWindow::hold(VK_CONTROL, false);
  EXPECT_EQ(text, "a\xC5\xBE\nx\ny");  // once, not once per key entry
  w.key(VK_BACK);
  w.key(VK_TAB);
  w.frame(draw);
  EXPECT_EQ(text, "a\xC5\xBE\nx\n");
  EXPECT_EQ(w.ui().focus, widget_id("t.area"));  // a text area is not in the Tab order
}

const ColumnSpec columns[] = {{"Naprava", 2, 0, 120}, {"Stanje", 1, 0, 80}, {"", 0, 60, 60}};

TEST_F(Widgets, TableOfTenThousandRowsScrollsSelectsAndResizes) {
  TableState st;
  std::optional<std::size_t> opened;
  std::vector<std::size_t> painted;
  int row_button = 0;
  auto painter = [&](Ui& ui, std::size_t row, std::size_t col, const gfx::Rect& r) {
    if (col == 0) painted.push_back(row);
    if (col == 2) row_button += button(ui, "row.btn" + std::to_string(row), {r.x, r.y + 6, 36, 30}, "x", body);
  };
  const gfx::Rect area{0, 0, 800, 600};
  auto draw = [&](Ui& ui) {
    painted.clear();
    if (auto r = table(ui, "t.table", st, area, columns, 10000, painter)) opened = r;
  };
  w.frame(draw);
  // 600 high: body 600 - 8 - 38 = 554, rows 0..12 visible.
  EXPECT_EQ(painted.front(), 0u);
  EXPECT_EQ(painted.back(), 12u);
  w.move(300, 300);
  w.wheel(-10, 300, 300);
  w.frame(draw);
  EXPECT_EQ(st.scroll_y, 10 * 44 * 3);
  EXPECT_EQ(painted.front(), 30u);
  EXPECT_LE(painted.size(), 14u);
  st.scroll_y = 1e9f;  // as far as any wheel could take it
  w.frame(draw);
  EXPECT_EQ(st.scroll_y, 10000 * 44 - 554);
  EXPECT_EQ(painted.back(), 9999u);
  w.wheel(-1, 300, 300);
  w.frame(draw);
  EXPECT_EQ(st.scroll_y, 10000 * 44 - 554);
  st.scroll_y = 132;
  w.wheel(3, 300, 300);
  w.frame(draw);
  EXPECT_EQ(st.scroll_y, 0);
  // Press on row 2 selects it; a double click also returns it.
  w.press(300, 4 + 38 + 2 * 44 + 10);
  w.release(300, 4 + 38 + 2 * 44 + 10);
  w.frame(draw);
  EXPECT_EQ(st.selected, 2u);
  EXPECT_FALSE(opened);
  EXPECT_EQ(w.ui().focus, widget_id("t.table"));
  w.double_press(300, 4 + 38 + 3 * 44 + 10);
  w.release(300, 4 + 38 + 3 * 44 + 10);
  w.frame(draw);
  EXPECT_EQ(st.selected, 3u);
  EXPECT_EQ(opened, 3u);
  // A button in a row takes the press: no selection change.
  const std::vector<float> auto_w = layout_columns(columns, {}, 788 - 10);
  const float button_x = 6 + auto_w[0] + auto_w[1] + 12 + 5;
  w.press(button_x, 4 + 38 + 10);
  w.release(button_x, 4 + 38 + 10);
  w.frame(draw);
  EXPECT_EQ(row_button, 1);
  EXPECT_EQ(st.selected, 3u);
  // Drag the first column's handle far left: it stops at its minimum.
  const float edge = 6 + auto_w[0];
  w.move(edge, 20);
  w.press(edge, 20);
  w.frame(draw);
  ASSERT_TRUE(st.resize.has_value());
  w.move(edge - 400, 20);
  w.frame(draw);
  ASSERT_GE(st.user_widths.size(), 1u);
  EXPECT_EQ(st.user_widths[0], 120.0f);
  w.move(edge + 2000, 20);
  w.release(edge + 2000, 20);
  w.frame(draw);
  EXPECT_EQ(st.user_widths[0], 700.0f);
  EXPECT_FALSE(st.resize);
  // Double-click on the handle gives the automatic width back at once.
  w.double_press(6 + 700, 20);
  w.release(6 + 700, 20);
  w.frame(draw);
  EXPECT_FALSE(st.user_widths[0].has_value());
  EXPECT_TRUE(w.ui().repaint);  // the automatic width is drawn without further input
}

TEST_F(Widgets, TablePartlyOutsideTheOuterClipTakesNoInputThere) {
  // A page whose body starts at y 200 under a header; its table starts at y 100,
  // so row 0 (y 142 to 186) lies under the header, row 1 (186 to 230) shows in part.
  TableState st;
  std::optional<std::size_t> opened;
  std::vector<std::size_t> row_clicks;
  int header_clicks = 0;
  const std::vector<float> auto_w = layout_columns(columns, {}, 788 - 10);
  const float button_x = 6 + auto_w[0] + auto_w[1] + 12;
  auto painter = [&](Ui& ui, std::size_t row, std::size_t col, const gfx::Rect& r) {
    if (col == 2 && button(ui, "row.btn" + std::to_string(row), {r.x, r.y + 6, 36, 30}, "x", body))
      row_clicks.push_back(row);
  };
  auto draw = [&](Ui& ui) {
    header_clicks += button(ui, "hdr.btn", {button_x - 20, 150, 80, 30}, "h", body);
    ui.clip = gfx::Rect{0, 200, 800, 400};
    if (auto r = table(ui, "t.table", st, {0, 100, 800, 500}, columns, 20, painter)) opened = r;
    ui.clip.reset();
  };
  auto click = [&](float x, float y, bool twice = false) {
    w.move(x, y);
    if (twice) w.double_press(x, y);
    else w.press(x, y);
    w.release(x, y);
    w.frame(draw);
  };
  w.frame(draw);
  // The header's button over row 0's hidden button keeps its click.
  click(button_x + 5, 160);
  EXPECT_EQ(header_clicks, 1);
  EXPECT_TRUE(row_clicks.empty());
  // A press on the header beside its button neither selects nor opens the hidden row.
  click(300, 160, true);
  EXPECT_FALSE(st.selected);
  EXPECT_FALSE(opened);
  // Nor does the wheel there scroll the table, nor a press start a column resize.
  w.wheel(-1, 300, 160);
  w.frame(draw);
  EXPECT_EQ(st.scroll_y, 0);
  click(6 + auto_w[0], 120);
  EXPECT_FALSE(st.resize);
  // Where row 1 shows, its button and the row itself answer.
  click(button_x + 5, 186 + 6 + 20);
  EXPECT_EQ(row_clicks, std::vector<std::size_t>{1});
  click(300, 220, true);
  EXPECT_EQ(st.selected, 1u);
  EXPECT_EQ(opened, 1u);
  // Chosen by its id, the hidden row's button still works.
  w.ui().pending_activation = widget_id("row.btn0");
  w.frame(draw);
  EXPECT_EQ(row_clicks, (std::vector<std::size_t>{1, 0}));
  EXPECT_EQ(header_clicks, 1);
}

TEST_F(Widgets, PopupMenuChoosesClosesOnEscapeAndOutsidePress) {
  std::optional<Menu> menu;
  std::uint32_t chosen = 0;
  auto open = [&] {
    menu = Menu{{{"Odpri", 5, false}, {"", 0, false}, {"Izbri\xC5\xA1i", 9, true}}, 100, 100, 200, 0};
  };
  auto draw = [&](Ui& ui) { chosen = popup_menu(ui, menu); };
  open();
  w.frame(draw);
  EXPECT_TRUE(recorded("Odpri"));
  // Item 9 is at top 106 + 32 + 9.
  w.move(150, 106 + 41 + 10);
  w.press(150, 106 + 41 + 10);
  w.frame(draw);
  w.release(150, 106 + 41 + 10);
  w.frame(draw);
  EXPECT_EQ(chosen, 9u);
  EXPECT_FALSE(menu);
  EXPECT_TRUE(w.ui().repaint);  // the frame drew the list still open: the next one takes it away
  open();
  w.frame(draw);
  EXPECT_FALSE(w.ui().repaint);
  w.key(VK_ESCAPE);
  w.frame(draw);
  EXPECT_FALSE(menu);
  EXPECT_TRUE(w.ui().repaint);
  EXPECT_EQ(w.ui().input.keys, (std::vector<std::uint32_t>{VK_ESCAPE}));  // left for the caller
  open();
  w.press(110, 102);  // inside, on the padding: stays open
  w.release(110, 102);
  w.frame(draw);
  EXPECT_TRUE(menu);
  w.press(600, 500);
  w.frame(draw);
  EXPECT_FALSE(menu);
  EXPECT_TRUE(w.ui().press_taken);
}

TEST_F(Widgets, PopupMenuRowsScrolledOutOfTheMenuCannotBeClicked) {
  std::optional<Menu> menu;
  std::uint32_t chosen = 0;
  // 40 items do not fit 600 DIPs: the menu spans y 6 to 594 and scrolls 704 DIPs.
  auto open = [&] {
    menu = Menu{{}, 100, 100, 200, 704};
    for (std::uint32_t a = 1; a <= 40; ++a) menu->items.push_back({"Izbira " + std::to_string(a), a, false});
  };
  auto draw = [&](Ui& ui) { chosen = popup_menu(ui, menu); };
  // Scrolled to the end, item 22 runs from y -20 to 12: its top part lies
  // above the menu, in the window's 6-DIP margin.
  for (const float y : {3.0f, 9.0f}) {
    open();
    w.move(150, y);
    w.press(150, y);
    w.release(150, y);
    w.frame(draw);
    EXPECT_FALSE(menu) << y;
    EXPECT_EQ(chosen, y < 6 ? 0u : 22u) << y;  // outside the menu the press only closes it
  }
}

class ToastWindow : public Widgets {
 protected:
  static void SetUpTestSuite() {
    dir_ = new std::wstring(testing_support::make_temp_dir(L"toast"));
    // One log per process: the window tests of this program read it too.
    test::open_test_log();
    vv::testing_support::set_hook_variable(L"KX_TEST_LOG", (*dir_ + L"\\events.txt").c_str());
  }
  static std::string events() { return files::read_all(*dir_ + L"\\events.txt").value_or(""); }
  static std::wstring* dir_;
};
std::wstring* ToastWindow::dir_ = nullptr;

TEST_F(ToastWindow, ToastsAreLoggedTimedHeldAndCopiedOnClick) {
  Ui& ui = w.ui();
  // The frame loop draws the toasts once more on the real clock, where these
  // ones, dated seconds ahead, still slide in far right of the pointer.
  ui.animations_on = true;
  toast(ui, ToastKind::Error, "Povezava ni uspela");
  toast(ui, ToastKind::Error, "Povezava ni uspela");  // within 800 ms: one toast, two lines
  toast(ui, ToastKind::Success, "Shranjeno");
  EXPECT_EQ(ui.toasts.size(), 2u);
  const std::string log = events();
  EXPECT_NE(log.find("toast Povezava ni uspela\ntoast Povezava ni uspela\ntoast Shranjeno\n"), std::string::npos) << log;
  using std::chrono::milliseconds;
  // Dated a minute ahead, so the frame loop's own pass on the real clock never
  // ages them, however slowly a loaded machine gets to the frames below.
  const auto t0 = ToastClock::now() + std::chrono::seconds(60);
  ui.toasts[0].created = ui.toasts[1].created = t0;
  // The success toast goes after 4000 ms, the error after 7000 ms.
  auto frame_at = [&](milliseconds at) { w.frame([&](Ui& u) { draw_toasts_at(u, t0 + at); }); };
  frame_at(milliseconds(4000));
  EXPECT_EQ(ui.toasts.size(), 2u);
  frame_at(milliseconds(4001));
  ASSERT_EQ(ui.toasts.size(), 1u);
  EXPECT_EQ(ui.toasts[0].kind, ToastKind::Error);
  frame_at(milliseconds(7000));
  EXPECT_EQ(ui.toasts.size(), 1u);
  EXPECT_TRUE(ui.repaint);
  // Hovering holds it: window 800 x 600, a 380-wide toast ends 16 DIPs from the corner.
  w.move(800 - 16 - 100, 600 - 16 - 10);
  frame_at(milliseconds(6900));
  EXPECT_EQ(toast_age_ms(ui.toasts[0], ui.toasts[0].created + milliseconds(600)), 600);
  const auto held = ui.toasts[0].created;
  EXPECT_EQ(held, t0 + milliseconds(6300));
  // A click copies the text, and the note shows from the next frame.
  w.press(800 - 16 - 100, 600 - 16 - 10);
  w.release(800 - 16 - 100, 600 - 16 - 10);
  frame_at(milliseconds(6900));
  EXPECT_TRUE(ui.toasts[0].copied);
  EXPECT_EQ(clipboard_get_text(), "Povezava ni uspela");
  w.move(5, 5);
  frame_at(milliseconds(6900 + 7000 - 600 + 1));
  EXPECT_TRUE(ui.toasts.empty());
  EXPECT_FALSE(ui.repaint);
}

// A toast that has just come stands whole inside the window when animations
// are off (a screenshot, or the system's choice); with them on it slides in
// from the right. The pointer on its left part tells where it is drawn.
TEST_F(ToastWindow, ANewToastStandsInPlaceWithoutAnimationsAtEveryScale) {
  for (const wchar_t* dpi : {L"96", L"144"}) {
    const testing::TestScale scale(dpi);
    WidgetWindow scaled(800, 600);
    ASSERT_TRUE(scaled.ok()) << scaled.error;
    const float k = static_cast<float>(_wtof(dpi)) / 96.0f;
    for (const bool animations : {false, true}) {
      Ui& ui = scaled.ui();
      ui.toasts.clear();
      ui.animations_on = animations;
      toast(ui, ToastKind::Info, "Vzpostavljam povezavo z napravo Sprejem \u2026");
      const auto created = ui.toasts[0].created;
      // 380 wide and 16 DIPs from the right edge at rest: its left part is 404 to 424.
      scaled.move(414 * k, (600 - 16 - 20) * k);
      // Read inside the frame: the frame loop draws the toasts again afterwards, on the real clock.
      bool held = false;  // the pointer rests on it
      scaled.frame([&](Ui& u) {
        draw_toasts_at(u, created);
        held = u.toasts[0].created != created;
      });
      EXPECT_EQ(held, !animations) << "DPI " << dpi << ", animations " << animations;
    }
  }
}

TEST_F(Widgets, MetricChartLabelsItsScale) {
  const std::vector<float> net = {10, 230, 40};
  w.frame([&](Ui& ui) {
    draw_metric_chart(ui, {10, 10, 400, 220}, "Omre\xC5\xBEje", "", "40 KB/s", net, false, "KB/s");
  });
  for (const char* label : {"0", "125", "250", "375", "500", "pred 5 min", "zdaj  \xC2\xB7  KB/s", "40 KB/s"})
    EXPECT_TRUE(recorded(label)) << label;
  const std::vector<float> one = {90};
  w.frame([&](Ui& ui) { draw_metric_chart(ui, {10, 10, 400, 220}, "CPU", "", "90 %", one, true, "%"); });
  EXPECT_TRUE(recorded("Zbiram meritve \xE2\x80\xA6"));
  EXPECT_TRUE(recorded("100"));
  EXPECT_FALSE(recorded("pred 5 min"));
}

// A window on a thread of its own, as a session window is, ends with its
// thread: drawing a table, buttons and text leaves no thread-exit destructor,
// which would run on freed memory there.
TEST(WindowThread, DrawingLeavesNoThreadExitDestructors) {
  const std::size_t before = testing_support::exit_destructors_registered();
  std::size_t painted = 0;
  std::thread([&painted] {
    WidgetWindow w;
    ASSERT_TRUE(w.ok()) << w.error;
    TableState st;
    std::string text = "besedilo";
    auto painter = [&](Ui& ui, std::size_t row, std::size_t col, const gfx::Rect& r) {
      ++painted;
      gfx::draw_text(ui.renderer, "vrstica " + std::to_string(row) + "." + std::to_string(col), r, body,
                     ui.palette.text, gfx::align_left);
    };
    for (int i = 0; i < 3; ++i)
      w.frame([&](Ui& ui) {
        table(ui, "t.table", st, {0, 0, 800, 500}, columns, 100, painter);
        button(ui, "t.a", {10, 520, 100, 30}, "A", body);
        text_input(ui, "t.text", {120, 520, 200, 30}, text, "", false, 10, body);
      });
  }).join();
  EXPECT_GT(painted, 0u);
  EXPECT_EQ(testing_support::exit_destructors_registered(), before);
}

}  // namespace
}  // namespace vv::kit
