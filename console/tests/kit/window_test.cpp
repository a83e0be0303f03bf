// Toolkit windows and the frame loop on real hidden windows: input from real
// messages, frames drawn and saved by the screenshot hook, focus, idle sleep.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/files.h"
#include "gfx/image.h"
#include "gfx/test_helpers.h"
#include "a11y/snapshot.h"
#include "gfx/text.h"
#include "kit/ui.h"
#include "kit/ui_window.h"
#include "support/checked.h"
#include "support/test_hooks.h"

namespace vv::kit {
namespace {

// Sets environment variables for one test and puts the old values back afterwards.
struct Env {
  // The flag tells an unset variable from one set to an empty string. KX_HIDDEN is set to an empty
  // value here, so the two cases must not be merged when the old state is put back.
  struct Old {
    std::wstring name, value;
    bool present;
  };
  std::vector<Old> old;
  Env(std::initializer_list<std::pair<const wchar_t*, std::wstring>> vars) {
    for (const auto& [n, v] : vars) {
      Old o{n, L"", false};
      // The old value has to be read before set_env overwrites it on the next lines.
      o.value = files::env(n, &o.present);
      old.push_back(std::move(o));
      test::set_env(n, v.c_str());
    }
    // The hooks are read again after the whole list is set, so they see the variables together and
    // not half of them.
    vv::testing_support::reread_test_hooks();
  }
  ~Env() {
    // Going backwards matters if a name is listed twice: its second entry holds the value the
    // first one set, so the oldest value has to be written last.
    for (auto it = old.rbegin(); it != old.rend(); ++it)
      test::set_env(it->name.c_str(), it->present ? it->value.c_str() : nullptr);
    vv::testing_support::reread_test_hooks();
  }
};

// Owns one toolkit window for the length of a test. Tests that also use Env declare it first, so
// the window is destroyed while the variables are still in place. Creation failure is reported
// with EXPECT, because ASSERT cannot return from a constructor; hwnd then stays null, and state()
// needs a live window.
struct Window {
  HWND hwnd = nullptr;
  explicit Window(const WindowOptions& o) {
    test::init_com();
    auto made = create_window(o);
    EXPECT_TRUE(made) << (made ? "" : made.error().message);
    if (made) hwnd = made.value();
  }
  ~Window() {
    if (hwnd) destroy_window(hwnd);
  }
  WindowState& state() { return *window_state(hwnd); }
};

WindowOptions plain_options(std::string title = "preizkus") {
  WindowOptions o;
  o.title = std::move(title);
  o.size = {320, 200};
  return o;
}

// The renderer gets the client size and DPI that the window settled on, after test size, DPI and
// fit have been applied, not the size asked for in the options. The window must outlive the Ui, as
// the renderer is made for its handle.
Ui make_ui(Window& w) {
  auto r = gfx::create_renderer(w.hwnd, static_cast<std::uint32_t>(w.state().client_size.w),
                                static_cast<std::uint32_t>(w.state().client_size.h), w.state().dpi, false);
  return new_ui(testing_support::checked(std::move(r), "renderer"), palette_dark);
}

// Closes the window after a time, so a hanging loop fails instead of blocking.
struct Watchdog {
  std::thread t;
  std::atomic<bool> stop{false};
  Watchdog(HWND w, int ms) {
    // The thread is started in the constructor body because t is declared before stop. Starting it
    // in the initialiser list would let it read stop before that member exists.
    t = std::thread([this, w, ms] {
      // Waiting in steps of 10 ms lets the destructor end the thread soon after setting stop,
      // instead of sitting out the full time.
      for (int waited = 0; waited < ms && !stop; waited += 10) Sleep(10);
      // Posting does not wait for the window's thread and also wakes a loop that sleeps on its
      // message queue.
      if (!stop) PostMessageW(w, WM_CLOSE, 0, 0);
    });
  }
  ~Watchdog() {
    // The flag goes up before the join; the other way round, a test that passed at once would
    // still wait for the whole timeout.
    stop = true;
    t.join();
  }
};

// The window's own thread: the other threads of the process (Wine's among them)
// are not what an idle frame loop is about, and they grow on a loaded machine.
double thread_cpu_seconds() {
  FILETIME c, e, k, u;
  GetThreadTimes(GetCurrentThread(), &c, &e, &k, &u);
  // A FILETIME counts units of 100 ns in two 32-bit halves, so the joined value is divided by 1e7:
  // 5,000,000 units are 0.5 s. Kernel and user time are added, so time spent in system calls
  // counts too.
  const auto v = [](FILETIME f) { return (static_cast<std::uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
  return static_cast<double>(v(k) + v(u)) / 1e7;
}

}  // namespace

TEST(Window, TestSizeAndDpiGiveTheClientSize) {
  Env env{{L"KX_HIDDEN", L""}, {L"KX_TEST_SIZE", L"800x600"}, {L"KX_TEST_DPI", L"144"}};
  WindowOptions o = plain_options("Velostran Vuvi Reriziv");
  o.size = {1280, 800};
  o.resizable = true;
  Window w(o);
  // The test size is in DIPs and replaces the 1280 x 800 of the options: 800 x 144 / 96 = 1200 and
  // 600 x 144 / 96 = 900 pixels.
  EXPECT_EQ(w.state().client_size.w, 1200);
  EXPECT_EQ(w.state().client_size.h, 900);
  EXPECT_FLOAT_EQ(w.state().dpi, 144);
  EXPECT_FLOAT_EQ(w.state().fit, 1);
  show_window(w.hwnd);
  EXPECT_FALSE(IsWindowVisible(w.hwnd)) << "KX_HIDDEN shows nothing";

  Window other(plain_options("Drugo okno"));
  // The test DPI still applies to this window, so its own width of 320 becomes 320 x 1.5 = 480
  // pixels.
  EXPECT_EQ(other.state().client_size.w, 480) << "the test size is only for the main window";
}

TEST(Window, SmallWorkAreaShrinksTheWindowAndSaysSo) {
  test::open_test_log();
  Env env{{L"KX_HIDDEN", L""}, {L"KX_TEST_WORK", L"800x600"}};
  WindowOptions o = plain_options("Majhen zaslon");
  o.min_size = {900, 560};
  o.size = {1280, 800};
  o.resizable = true;
  Window w(o);
  // Width is the tight side: 800 / 900 is 0.889, while 600 / 560 is above 1. The expected fit is
  // lower still and leaves about 767 pixels for the 900 wide design.
  EXPECT_NEAR(w.state().fit, 0.852f, 0.001f);
  // The shrinking is carried by the DPI, about 81.8 here, so layout code that works in DIPs keeps
  // its design sizes.
  EXPECT_NEAR(w.state().dpi, 96 * 0.852f, 0.1f);
  EXPECT_NE(test::read_log().find("| INFO  | okno     | ") , std::string::npos);
  EXPECT_NE(test::read_log().find("Majhen zaslon: zaslon 800 x 600 px pri 96 DPI je manjši od zasnove 900 x 560, "
                                  "vse je pomanjšano na 85 %"),
            std::string::npos)
      << test::read_log();
}

TEST(Window, MessagesBecomeInput) {
  Env env{{L"KX_HIDDEN", L""}, {L"KX_TEST_DPI", L"192"}};
  Window w(plain_options());
  WindowState& s = w.state();
  // Leaves just the keys sent below in the list, since it is compared as a whole.
  s.keys.clear();
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  // Sent key messages do not change the thread's keyboard state, so modifiers are set by hand; the
  // high bit 0x80 means the key is down.
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  SendMessageW(w.hwnd, WM_KEYDOWN, 'C', 0);
  SendMessageW(w.hwnd, WM_KEYDOWN, VK_RETURN, 0);
  keys[VK_MENU] = 0x80;  // AltGr: Ctrl and Alt, typing "@" with V
  SetKeyboardState(keys);
  SendMessageW(w.hwnd, WM_KEYDOWN, 'V', 0);
  keys[VK_CONTROL] = 0;
  keys[VK_MENU] = 0;
  SetKeyboardState(keys);
  SendMessageW(w.hwnd, WM_KEYDOWN, VK_TAB, 0);
  // C, V and Tab give two entries, the bare key code and one with 0x40000, while Enter gives the
  // bare code alone. The 0x10000 bit appears for C, pressed with Ctrl alone, but not for V, where
  // Alt is down as well: typing with AltGr must not pass for a Ctrl shortcut.
  const std::vector<std::uint32_t> want_keys{67, 67 | 0x40000 | 0x10000, 13, 86, 86 | 0x40000, 9, 9 | 0x40000};
  EXPECT_EQ(s.keys, want_keys);

  for (WPARAM ch : {WPARAM{0xD83D}, WPARAM{0xDE00}, WPARAM{0x7F}, WPARAM{0x0D}, WPARAM{0x10D}, WPARAM{'a'}})
    SendMessageW(w.hwnd, WM_CHAR, ch, 0);
  // The two surrogate halves, Delete (0x7F) and carriage return are dropped; 0x10D shows that
  // letters beyond Latin-1 get through.
  const std::vector<std::uint32_t> want_chars{0x10D, 'a'};
  EXPECT_EQ(s.chars, want_chars);

  SendMessageW(w.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, 240), 0);
  SendMessageW(w.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
  // One wheel notch is 120. With Shift, 240 becomes two notches sideways with the sign turned, so
  // -2; without Shift, -120 stays vertical and keeps its sign, so -1.
  EXPECT_FLOAT_EQ(s.wheel_x, -2);
  EXPECT_FLOAT_EQ(s.wheel_y, -1);

  SendMessageW(w.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(200, 100));
  // Mouse messages carry pixels and the state holds DIPs: at 192 DPI the scale is 2, so (200, 100)
  // becomes (100, 50).
  EXPECT_FLOAT_EQ(s.pointer_x, 100);
  EXPECT_FLOAT_EQ(s.pointer_y, 50);
  SendMessageW(w.hwnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(20, 40));
  // Windows sends the double-click message in place of the second button-down, so it has to count
  // as a press as well.
  EXPECT_TRUE(s.down && s.pressed && s.double_click);
  SendMessageW(w.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(20, 40));
  EXPECT_TRUE(s.released);
  EXPECT_FALSE(s.down);
  // A leave right after the release keeps the pointer for the frame that takes
  // the release; a leave with nothing pending clears it at once.
  SendMessageW(w.hwnd, WM_MOUSELEAVE, 0, 0);
  EXPECT_FLOAT_EQ(s.pointer_x, 10);
  Ui ui;
  // Taking the input hands the release and its position to the frame, and then the leave that was
  // held back takes effect: the Ui sees x = 10 while the state goes to -1.
  take_frame_input(ui, s);
  EXPECT_TRUE(ui.input.released);
  EXPECT_FLOAT_EQ(ui.input.pointer_x, 10);
  EXPECT_FLOAT_EQ(s.pointer_x, -1);
  SendMessageW(w.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(200, 100));
  SendMessageW(w.hwnd, WM_MOUSELEAVE, 0, 0);
  EXPECT_FLOAT_EQ(s.pointer_x, -1);

  SendMessageW(w.hwnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(s.close_requested);
  EXPECT_TRUE(IsWindow(w.hwnd)) << "a close request does not destroy the window";
}

TEST(Window, CaptionButtonsActOnlyWhenPressAndReleaseMatch) {
  WindowOptions o = plain_options();
  o.own_frame = true;
  o.composition = true;
  Window w(o);
  // The rest of the test depends on the window handling the caption buttons itself, so there is no
  // point in going on without this.
  ASSERT_TRUE(w.state().dwm_buttons);
  // Takes the command out of the queue without dispatching it, so the window is neither closed nor
  // minimised in mid-test and one command cannot be counted by a later check.
  const auto posted_command = [&]() -> std::optional<WPARAM> {
    MSG msg;
    if (PeekMessageW(&msg, w.hwnd, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE)) return msg.wParam;
    return std::nullopt;
  };
  SendMessageW(w.hwnd, WM_NCLBUTTONDOWN, HTCLOSE, 0);
  SendMessageW(w.hwnd, WM_NCLBUTTONUP, HTMINBUTTON, 0);
  EXPECT_EQ(posted_command(), std::nullopt) << "pressed on close, released on minimise";
  SendMessageW(w.hwnd, WM_NCLBUTTONUP, HTCLOSE, 0);
  EXPECT_EQ(posted_command(), std::nullopt) << "the slot was cleared by the first release";
  SendMessageW(w.hwnd, WM_NCLBUTTONDOWN, HTCLOSE, 0);
  SendMessageW(w.hwnd, WM_NCLBUTTONUP, HTCLOSE, 0);
  EXPECT_EQ(posted_command(), std::optional<WPARAM>(SC_CLOSE));
  SendMessageW(w.hwnd, WM_NCLBUTTONDOWN, HTMINBUTTON, 0);
  SendMessageW(w.hwnd, WM_NCLBUTTONUP, HTMINBUTTON, 0);
  EXPECT_EQ(posted_command(), std::optional<WPARAM>(SC_MINIMIZE));
}

TEST(FrameLoop, FramesPublishAccessibleNodesOnceAskedFor) {
  Window w(plain_options());
  Ui ui = make_ui(w);
  // A client asks for the window's root: the flag is set and a frame follows.
  SendMessageW(w.hwnd, WM_GETOBJECT, 0, static_cast<LPARAM>(-25));
  // Nodes are published once a client has asked, so without this flag the snapshot below would
  // have nothing to show.
  ASSERT_TRUE(a11y::requested());
  run_window(ui, nullptr, [](void*, Ui& ui) {
    // The text drawn below lies inside this rectangle: x from 20 to 120 within 10 to 130, y from
    // 14 to 38 within 10 to 42. That is how the widget gets its name, and widget and text make one
    // node, not two.
    ui.widgets.push_back(WidgetRect{0xABCDu, gfx::Rect{10, 10, 120, 32}});
    ui.focus = 0xABCDu;
    gfx::draw_text(ui.renderer, "Shrani", gfx::Rect{20, 14, 100, 24}, gfx::TextStyle{}, ui.palette.text,
                   gfx::align_left);
    return false;
  });
  const a11y::Snapshot s = a11y::snapshot(w.hwnd);
  EXPECT_EQ(s.window, w.hwnd);
  EXPECT_EQ(s.focus, 0xABCDu);
  ASSERT_EQ(s.nodes.size(), 1u);
  EXPECT_EQ(s.nodes[0].name, "Shrani");
  EXPECT_EQ(s.nodes[0].id, 0xABCDu);
}

TEST(FrameLoop, OneFrameIsDrawnRecordedAndSaved) {
  const std::wstring shot = files::join(test::scratch_dir(L"kit"), L"okno.png");
  Env env{{L"KX_HIDDEN", L""}, {L"KX_TEST_SIZE", L"800x600"}, {L"KX_TEST_DPI", L"144"}, {L"KX_SHOT", shot}};
  WindowOptions o = plain_options("Velostran Vuvi Reriziv");
  o.size = {1280, 800};
  o.resizable = true;
  o.own_frame = true;
  Window w(o);
  Ui ui = make_ui(w);
  EXPECT_TRUE(ui.screenshot_mode);
  EXPECT_FALSE(ui.animations_on);
  // Both recordings must be switched on before the loop runs, or its single frame leaves no texts
  // to compare.
  ui.renderer.dump_on = true;
  ui.renderer.record_on = true;
  int frames = 0;
  // The frame callback captures nothing; what it has to change is reached through the pointer
  // given to run_window.
  struct Data {
    int* frames;
  } data{&frames};
  run_window(ui, &data, [](void* d, Ui& ui) {
    ++*static_cast<Data*>(d)->frames;
    gfx::fill_rect(ui.renderer, gfx::Rect{0, 0, window_width_dips(ui), window_height_dips(ui)}, ui.palette.bg);
    gfx::fill_rounded_rect(ui.renderer, gfx::Rect{700, 500, 100, 60}, 8, ui.palette.accent);
    gfx::draw_text(ui.renderer, "Naprave", gfx::Rect{40, 30, 200, 24}, gfx::TextStyle{14, 600, 0}, ui.palette.text,
                   gfx::align_left);
    // Returning false ends the loop after this frame, which is still presented and saved.
    return false;
  });
  EXPECT_EQ(frames, 1);
  ASSERT_EQ(ui.renderer.texts.size(), 1u);
  EXPECT_EQ(ui.renderer.texts[0].text, "Naprave");
  EXPECT_EQ(ui.renderer.texts[0].rect, (gfx::Rect{40, 30, 200, 24}));
  EXPECT_EQ(ui.renderer.dump, std::vector<std::string>{"40,30 Naprave"});

  const auto bytes = files::read_all(shot);
  ASSERT_TRUE(bytes) << "the screenshot hook wrote the file";
  const auto image = gfx::decode_image(bytes.value(), 0xFFFFFFFF);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 1200u);
  EXPECT_EQ(image->height, 900u);
  const auto px = [&](std::uint32_t x, std::uint32_t y) {
    // Pixels are four bytes each in the order blue, green, red, alpha, row after row: (600, 300)
    // in a 1200 wide image starts at byte (300 x 1200 + 600) x 4 = 1,442,400. Alpha is forced to
    // 0xFF so that the result can be compared with the palette colours.
    const std::uint8_t* p = &image->pixels[(std::size_t{y} * image->width + x) * 4];
    return 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
  };
  EXPECT_EQ(px(600, 300), palette_dark.bg);
  // The middle of the rectangle is taken, well away from its rounded, smoothed corners.
  EXPECT_EQ(px(1125, 795), palette_dark.accent) << "(750, 530) DIPs at 144 DPI";
}

// Windows destroys an owned window before its owner: the toolkit window's state
// and its published snapshot go with it, and its owner object destroys nothing twice.
TEST(Window, WindowDestroyedWithItsOwnerLeavesNothingBehind) {
  Env env{{L"KX_HIDDEN", L""}};
  // Counts are compared with this starting value, so states left alive by other code in the
  // process do not matter.
  const std::size_t before = live_window_states();
  Window owner(plain_options("lastnik"));
  auto owned = UiWindow::open(plain_options("podrejeno"), palette_dark);
  ASSERT_TRUE(owned.ok()) << owned.error().message;
  const HWND hwnd = owned->hwnd();
  // For a top-level window this index sets the owner, not a parent. It is what makes Windows
  // destroy the second window together with the first.
  SetWindowLongPtrW(hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner.hwnd));
  // No frame runs in this test, so a snapshot is published by hand to have something that must
  // disappear.
  a11y::publish(a11y::Snapshot{hwnd, 1, 96, {a11y::Node{"Shrani", 1, {}}}});
  EXPECT_EQ(live_window_states(), before + 2);

  DestroyWindow(owner.hwnd);
  // Keeps the Window destructor from destroying the same handle a second time.
  owner.hwnd = nullptr;
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(owned->state(), nullptr);
  EXPECT_TRUE(a11y::snapshot(hwnd).nodes.empty());
  EXPECT_EQ(live_window_states(), before);
  // Closing after Windows has already destroyed the window must just clear the handle; a second
  // release of the state would show in the count below.
  owned->close();
  EXPECT_EQ(owned->hwnd(), nullptr);
  EXPECT_EQ(live_window_states(), before);
}

// The seam takes the graphics card away under a renderer that uses it: the
// frame's Present reports the device removed, and the next frame makes the
// renderer anew (on the processor, as the card is still "gone") and draws.
TEST(FrameLoop, LostDeviceIsMadeAnewOnTheNextFrame) {
  test::open_test_log();
  const std::wstring shot = files::join(test::scratch_dir(L"kit-lost"), L"okno.png");
  Env env{{L"KX_HIDDEN", L""}, {L"KX_SHOT", shot}};
  auto opened = UiWindow::open(plain_options(), palette_dark);
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  Ui& ui = opened->ui();
  // A renderer already on the processor would have no card to lose, and the test would prove
  // nothing.
  ASSERT_FALSE(ui.renderer.software) << "the graphics-card path made the first renderer";
  // The switch is global to the process, so a destructor turns it off even when an ASSERT leaves
  // the test early. It is turned on after the window is opened, so that the first renderer is
  // still made on the card.
  struct SeamOn {
    SeamOn() { gfx::force_hardware_failure_for_tests(true); }
    ~SeamOn() { gfx::force_hardware_failure_for_tests(false); }
  } seam;
  const auto draw = [](void*, Ui& ui) {
    gfx::fill_rect(ui.renderer, gfx::Rect{0, 0, window_width_dips(ui), window_height_dips(ui)}, ui.palette.bg);
    gfx::fill_rect(ui.renderer, gfx::Rect{10, 10, 40, 40}, ui.palette.accent);
    return false;
  };
  run_window(ui, nullptr, draw);
  EXPECT_TRUE(ui.renderer.lost);
  EXPECT_NE(test::read_log().find("naprava za risanje je izgubljena (Present 0x887a0005), ustvarim jo znova"),
            std::string::npos);

  (void)DeleteFileW(shot.c_str());
  // Asks for a new frame, since nothing on screen has changed. The picture file was deleted just
  // before, so the one read below can come only from this second run.
  opened->state()->dirty = true;
  run_window(ui, nullptr, draw);
  EXPECT_FALSE(ui.renderer.lost);
  EXPECT_TRUE(ui.renderer.software);
  EXPECT_EQ(ui.renderer.device_generation, 1u);
  EXPECT_NE(test::read_log().find("grafična kartica ni uspela"), std::string::npos);

  const auto bytes = files::read_all(shot);
  ASSERT_TRUE(bytes) << "the frame after the loss was drawn and saved";
  const auto image = gfx::decode_image(bytes.value(), 0xFFFFFFFF);
  ASSERT_TRUE(image);
  const auto px = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &image->pixels[(std::size_t{y} * image->width + x) * 4];
    return 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
  };
  EXPECT_EQ(px(image->width - 5, image->height - 5), palette_dark.bg);
  // The square covers 10 to 50 DIPs, so this pixel lies inside it at the usual scales, for example
  // at (20, 20) DIPs with 144 DPI.
  EXPECT_EQ(px(30, 30), palette_dark.accent);
}

TEST(FrameLoop, ScreenshotPathThatIsNoUnicodeStringIsLeftAlone) {
  test::open_test_log();
  // The log may already hold lines from before this test, so the search below starts at this
  // offset.
  const std::size_t log_before = test::read_log().size();
  // 0xD800 is half of a surrogate pair with no partner: Windows accepts it in a file name, but it
  // has no valid UTF-8 form.
  const std::wstring shot = files::join(test::scratch_dir(L"kit"), std::wstring(L"zlom") + wchar_t(0xD800) + L".png");
  Env env{{L"KX_HIDDEN", L""}, {L"KX_SHOT", shot}};
  Window w(plain_options());
  Ui ui = make_ui(w);
  ASSERT_TRUE(ui.screenshot_mode);
  run_window(ui, nullptr, [](void*, Ui&) { return false; });
  EXPECT_EQ(GetFileAttributesW(shot.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing was saved";
  EXPECT_EQ(test::read_log().find("Posnetka zaslona ni mogoče shraniti", log_before), std::string::npos)
      << "nor tried and failed";
}

TEST(FrameLoop, TabMovesFocusAndEnterActivates) {
  Env env{{L"KX_HIDDEN", L""}};
  Window w(plain_options());
  Ui ui = make_ui(w);
  Watchdog dog(w.hwnd, 10000);
  struct Data {
    int frames = 0;
    std::uint64_t activated = 0;
    HWND hwnd;
  } data{0, 0, w.hwnd};
  PostMessageW(w.hwnd, WM_KEYDOWN, VK_TAB, 0);
  run_window(ui, &data, [](void* p, Ui& ui) {
    auto& d = *static_cast<Data*>(p);
    ++d.frames;
    // The order of focus is listed anew by the frame, and Tab and Enter are resolved against that
    // list.
    ui.focus_order = {101, 102, 103};
    if (ui.pending_activation) {
      d.activated = *ui.pending_activation;
      return false;
    }
    // Enter is posted once, in the frame that first sees the focus on 101. If the focus came
    // later, Enter would not be sent and the watchdog would end the run with activated still 0.
    if (ui.focus == 101 && d.frames == 2) PostMessageW(d.hwnd, WM_KEYDOWN, VK_RETURN, 0);
    return true;
  });
  EXPECT_EQ(ui.focus, 101u) << "Tab from no focus goes to the first widget";
  EXPECT_TRUE(ui.focus_visible);
  EXPECT_EQ(data.activated, 101u);
  // Frame 1 lists the widgets, frame 2 sees the focus on 101 and posts Enter, frame 3 follows that
  // key, and frame 4 finds the pending activation and stops.
  EXPECT_EQ(data.frames, 4);
}

TEST(FrameLoop, KeysAheadOfTheFramesEachTakeTheirTurn) {
  // Tab, Tab, Enter queued before any frame (a slow machine): two focus moves,
  // then the second widget is activated, not the first.
  Env env{{L"KX_HIDDEN", L""}};
  Window w(plain_options());
  Ui ui = make_ui(w);
  Watchdog dog(w.hwnd, 10000);
  std::uint64_t activated = 0;
  for (WPARAM vk : {WPARAM{VK_TAB}, WPARAM{VK_TAB}, WPARAM{VK_RETURN}}) PostMessageW(w.hwnd, WM_KEYDOWN, vk, 0);
  run_window(ui, &activated, [](void* p, Ui& ui) {
    ui.focus_order = {101, 102, 103};
    if (ui.pending_activation) {
      *static_cast<std::uint64_t*>(p) = *ui.pending_activation;
      return false;
    }
    return true;
  });
  // The first Tab goes to 101, the second to 102, and Enter acts there. Handling all three keys
  // against one frame's focus would give another widget or lose a move.
  EXPECT_EQ(activated, 102u);
  EXPECT_EQ(ui.focus, 102u);
}

TEST(FrameLoop, ZeroSizedClientAndClose) {
  Env env{{L"KX_HIDDEN", L""}};
  Window w(plain_options());
  Ui ui = make_ui(w);
  // The message is sent without resizing the real window; the loop must then keep the renderer at
  // 1 x 1 rather than zero.
  SendMessageW(w.hwnd, WM_SIZE, 0, MAKELPARAM(0, 0));
  run_window(ui, nullptr, [](void*, Ui&) { return false; });
  EXPECT_EQ(ui.renderer.width, 1u);
  EXPECT_EQ(ui.renderer.height, 1u);
  PostMessageW(w.hwnd, WM_CLOSE, 0, 0);
  run_window(ui, nullptr, [](void*, Ui&) { return true; });  // returns on the close request
  EXPECT_TRUE(w.state().close_requested);
}

TEST(FrameLoop, IdleWindowSleeps) {
  Env env{{L"KX_HIDDEN", L""}};
  Window w(plain_options());
  Ui ui = make_ui(w);
  int frames = 0;
  // Measured after the window and renderer are made, so their cost does not count as idle time.
  const double before = thread_cpu_seconds();
  {
    // Here the watchdog is the normal way out: the callback keeps returning true, and WM_CLOSE
    // after two seconds ends the loop. The inner block joins its thread before the time is read.
    Watchdog dog(w.hwnd, 2000);
    run_window(ui, &frames, [](void* p, Ui&) {
      ++*static_cast<int*>(p);
      return true;
    });
  }
  const double used = thread_cpu_seconds() - before;
  EXPECT_LE(frames, 3) << "only the first frame and nothing while idle";
  // A loop that spins instead of sleeping would use close to two seconds; the limit leaves room
  // for a slow machine.
  EXPECT_LT(used, 0.5) << "CPU seconds over two idle seconds";
  std::printf("idle: %d frames, %.3f s CPU in 2 s\n", frames, used);
}

// A timer tick runs the frame without drawing it; only when what it shows
// changed (here the clock text) does a drawn frame follow. Without the check
// every tick is drawn.
TEST(FrameLoop, TimerTickDrawsOnlyWhenWhatIsShownChanged) {
  Env env{{L"KX_HIDDEN", L""}};
  struct Run {
    HWND hwnd;
    std::string clock = "10:00";
    std::string frames;  // D drawn, d dry
  };
  const auto frame = [](void* p, Ui& ui) {
    auto& run = *static_cast<Run*>(p);
    gfx::draw_text(ui.renderer, run.clock, gfx::Rect{10, 10, 200, 30}, gfx::TextStyle{}, ui.palette.text,
                   gfx::align_left);
    // In a dry run the callback is executed in full but nothing reaches the screen, so the string
    // records which kind of frame each call was.
    run.frames += ui.renderer.dry ? 'd' : 'D';
    switch (run.frames.size()) {
      case 1: break;                     // the first frame
      // The text was already submitted above with the old time, so this frame still matches what
      // is shown; the new time first appears in frame 3.
      case 2: run.clock = "10:01"; break;  // a tick that changed nothing yet
      case 3: break;                     // a tick that shows the new time
      default: return false;             // the frame drawn for it
    }
    // A posted WM_TIMER stands for a tick, so the test needs no real timer and does not wait for
    // one.
    PostMessageW(run.hwnd, WM_TIMER, 1, 0);
    return true;
  };
  for (const bool checks : {true, false}) {
    Window w(plain_options());
    Ui ui = make_ui(w);
    w.state().timer_checks = checks;
    Run run{w.hwnd};
    Watchdog dog(w.hwnd, 5000);
    run_window(ui, &run, frame);
    // With checks, frame 1 is drawn, ticks 2 and 3 run dry, and the changed text of frame 3 brings
    // the drawn frame 4. Without them all four are drawn.
    EXPECT_EQ(run.frames, checks ? "DddD" : "DDDD") << checks;
  }
}

}  // namespace vv::kit
