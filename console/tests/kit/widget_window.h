#pragma once
// A hidden toolkit window driven the way a person drives it: real messages are
// posted to it, then one frame runs the widgets under test.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "kit/ui.h"
#include "kit/ui_window.h"
#include "support/test_hooks.h"

namespace vv::kit::testing {

// While it lives, hidden windows opened on this thread take the test scale of
// `dpi` ("96", "144"), with a work area large enough to keep them unshrunk.
struct TestScale {
  explicit TestScale(const wchar_t* dpi) {
    vv::testing_support::set_hook_variable(L"KX_HIDDEN", L"1");
    vv::testing_support::set_hook_variable(L"KX_TEST_WORK", L"4000x3000");
    vv::testing_support::set_hook_variable(L"KX_TEST_DPI", dpi);
  }
  ~TestScale() {
    vv::testing_support::set_hook_variable(L"KX_TEST_DPI", nullptr);
    vv::testing_support::set_hook_variable(L"KX_TEST_WORK", nullptr);
    vv::testing_support::set_hook_variable(L"KX_HIDDEN", nullptr);
  }
  TestScale(const TestScale&) = delete;
  TestScale& operator=(const TestScale&) = delete;
};

class WidgetWindow {
 public:
  WidgetWindow(float w = 800, float h = 600) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // the renderer's imaging factory needs COM
    WindowOptions o;
    o.title = "widgets";
    o.size = {w, h};
    auto opened = UiWindow::open(o, palette_dark);
    if (!opened) {
      error = opened.error().message;
      return;
    }
    window_ = std::move(opened).value();
    window_.ui().animations_on = false;  // settled looks; animation steps have their own tests
    // The real pointer is not the test's: the system sends leaves at any
    // moment, and a window shown under the real cursor gets real moves to it
    // (Wine turns the X server's enter into one) whenever the thread next reads
    // its X events, which may fall between a test's posted move and press.
    // Only the moves and leaves a test posts itself reach the window.
    state().hook = [](HWND, UINT message, WPARAM wparam, LPARAM) -> std::optional<LRESULT> {
      if (message == WM_MOUSELEAVE && wparam != posted_leave) return 0;
      if (message == WM_MOUSEMOVE && (wparam & posted_mask) != posted_move) return 0;
      return std::nullopt;
    };
  }
  bool ok() const { return window_.hwnd() != nullptr; }
  Ui& ui() { return window_.ui(); }
  HWND hwnd() const { return window_.hwnd(); }
  WindowState& state() { return *window_.state(); }

  // Runs one frame with whatever input was posted since the last one.
  void frame(const std::function<void(Ui&)>& draw) {
    state().dirty = true;
    draw_ = &draw;
    run_window(window_.ui(), this, [](void* self, Ui& ui) {
      (*static_cast<WidgetWindow*>(self)->draw_)(ui);
      return false;
    });
  }
  // After a frame: whether the window asked for another one.
  bool wants_frame() { return state().dirty; }

  void post(UINT msg, WPARAM w, LPARAM l) { PostMessageW(hwnd(), msg, w, l); }
  static LPARAM at(float x, float y) { return MAKELPARAM(static_cast<int>(x), static_cast<int>(y)); }
  void move(float x, float y) { post(WM_MOUSEMOVE, posted_move, at(x, y)); }
  void press(float x, float y) { post(WM_LBUTTONDOWN, MK_LBUTTON, at(x, y)); }
  void double_press(float x, float y) { post(WM_LBUTTONDBLCLK, MK_LBUTTON, at(x, y)); }
  void release(float x, float y) { post(WM_LBUTTONUP, 0, at(x, y)); }
  void leave() { post(WM_MOUSELEAVE, posted_leave, 0); }
  void wheel(int notches, float x, float y, bool shift = false) {
    post(WM_MOUSEWHEEL, MAKEWPARAM(shift ? MK_SHIFT : 0, notches * 120), at(x, y));
  }
  // Clicks the middle of the first text `label` drawn in the last frame; false when none was.
  bool click_text(const std::string& label) {
    for (const gfx::RecordedText& t : ui().renderer.texts)
      if (t.text == label) return click_at(t);
    return false;
  }
  // The same for the last such text (an item of a menu drawn over the page).
  bool click_last_text(const std::string& label) {
    const gfx::RecordedText* last = nullptr;
    for (const gfx::RecordedText& t : ui().renderer.texts)
      if (t.text == label) last = &t;
    return last && click_at(*last);
  }
  void key(UINT vk) { post(WM_KEYDOWN, vk, 1); }
  void chars(const std::wstring& text) {
    for (const wchar_t c : text) post(WM_CHAR, c, 1);
  }
  // The thread's keyboard state, as GetKeyState reads it while messages are handled.
  static void hold(int vk, bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[vk] = down ? 0x80 : 0;
    SetKeyboardState(keys);
  }

 std::string error;

 private:
  bool click_at(const gfx::RecordedText& t) {
    const float x = t.rect.x + t.rect.w / 2, y = t.rect.y + t.rect.h / 2;
    move(x, y);
    press(x, y);
    release(x, y);
    return true;
  }

  static constexpr WPARAM posted_leave = 0x4B58;
  // Above the button flags a move carries in its low word.
  static constexpr WPARAM posted_move = WPARAM{0x4B58} << 16, posted_mask = WPARAM{0xFFFF} << 16;
  UiWindow window_;
  const std::function<void(Ui&)>* draw_ = nullptr;
};

}  // namespace vv::kit::testing
