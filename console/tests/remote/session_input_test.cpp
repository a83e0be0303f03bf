// The session window's input: mapping points onto the picture, the window's
// mouse messages, the keyboard hook's decisions, releasing held keys, the
// quality report and the test hooks.
#include <gtest/gtest.h>

#include <windowsx.h>

#include <cmath>

#include "remote/keyboard_hook.h"
#include "remote/quality_report.h"
#include "remote/session_test_input.h"
#include "remote/session_window.h"
#include "remote/window_input.h"

namespace vv::remote {
namespace {

// Empties the session's outgoing queue in order and returns what was in it. Since it drains, a
// check made with it sees just the messages queued since the previous call, and some tests call it
// merely to throw away their setup traffic.
std::vector<std::string> sent(SessionShared& s) {
  std::vector<std::string> out;
  while (auto m = take_outgoing(s)) out.push_back(std::string(*m));
  return out;
}

// A session with an empty handle and no relay behind it. The flag is set by hand because the
// keyboard hook leaves keys to the local computer while it is false.
Session connected_session() {
  Session s = new_session_state(OwnedHandle{}, false);
  s->connected.store(true);
  return s;
}

// ---- mapping and the window's mouse ----

struct Geometry {
  // Shared, so that a HookState given this pointer sees the same geometry that the test writes.
  // The picture starts at y 84, right under the bars, with a 4 pixel margin on its left.
  std::shared_ptr<ViewGeometry> g = std::make_shared<ViewGeometry>();
  Geometry() {
    write_locked(g->size, PictureSize{1920, 1080});
    write_locked(g->rect, PictureRect{4, 84, 1272, 716});
    write_locked(g->limits, InputLimits{84, 1280, 800});
  }
};

TEST(MapToRemote, InsideClampedAndOff) {
  Geometry geo;
  ViewGeometry& g = *geo.g;
  // Half of 1272 is 636 and half of 716 is 358, so this point lies in the middle of the picture
  // and must map to half of 1920 x 1080. The last argument demands a point inside the picture;
  // with false the point is clamped to its edge instead.
  const auto centre = map_to_remote(g, 4 + 636, 84 + 358, true);
  ASSERT_TRUE(centre);
  EXPECT_EQ(centre->x, 960);
  EXPECT_EQ(centre->y, 540);
  EXPECT_FALSE(map_to_remote(g, 2, 100, true));    // beside the picture
  EXPECT_FALSE(map_to_remote(g, 100, 60, true));   // on the toolbar
  const auto edge = map_to_remote(g, 100, 10, false);  // a release above the picture: row 0
  ASSERT_TRUE(edge);
  EXPECT_EQ(edge->y, 0);
  // The clamp ends at the last pixel, size minus one: 1919 and 1079, never 1920 or 1080.
  const auto corner = map_to_remote(g, 99999, 99999, false);
  ASSERT_TRUE(corner);
  EXPECT_EQ(corner->x, 1919);
  EXPECT_EQ(corner->y, 1079);
  // Without a picture size there is nothing to map onto, so even the clamping form gives no point.
  write_locked(g.size, PictureSize{0, 0});
  EXPECT_FALSE(map_to_remote(g, 100, 100, false));
}

// Calls the window procedure directly with made-up messages, so no message loop runs and the
// result of each one can be checked. The plain STATIC window only supplies a valid handle.
class WindowMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    window = CreateWindowExW(0, L"STATIC", L"s", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    h = HookState{std::make_shared<OverlayFlag>(), geo.g, connected_session()};
  }
  void TearDown() override { DestroyWindow(window); }
  // A returned value means the session took the message, and an empty optional means it was left
  // to others. The EXPECT_TRUE and EXPECT_FALSE checks therefore test whether there is a value,
  // not what the LRESULT is.
  std::optional<LRESULT> send(UINT m, WPARAM wp, int x, int y) {
    return session_window_proc(h, window, m, wp, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  }
  Geometry geo;
  HWND window = nullptr;
  HookState h;
};

// Windows sends WM_LBUTTONDBLCLK in place of the second button-down, so it has to count as a press
// or the customer's computer would get two releases for one press. The middle button's double
// click is not taken, and the release after it is refused too, which keeps presses and releases
// paired.
TEST_F(WindowMouse, ADoubleClickSendsDownUpDownUpAndAMiddleDoubleClickOnlyItsFirstPair) {
  const int x = 640, y = 442;
  EXPECT_TRUE(send(WM_LBUTTONDOWN, MK_LBUTTON, x, y));
  EXPECT_TRUE(send(WM_LBUTTONUP, 0, x, y));
  EXPECT_TRUE(send(WM_LBUTTONDBLCLK, MK_LBUTTON, x, y));
  EXPECT_TRUE(send(WM_LBUTTONUP, 0, x, y));
  // In mouse button messages the last number is 1 for down and 0 for up, the reverse of the up bit
  // in key messages.
  const std::string down(session::encode_mouse_button(960, 540, 0, 1)),
      up(session::encode_mouse_button(960, 540, 0, 0));
  EXPECT_EQ(sent(*h.session), (std::vector<std::string>{down, up, down, up}));
  EXPECT_TRUE(send(WM_MBUTTONDOWN, MK_MBUTTON, x, y));
  EXPECT_TRUE(send(WM_MBUTTONUP, 0, x, y));
  EXPECT_FALSE(send(WM_MBUTTONDBLCLK, MK_MBUTTON, x, y));
  EXPECT_FALSE(send(WM_MBUTTONUP, 0, x, y));  // no press was taken for it
  EXPECT_EQ(sent(*h.session).size(), 2u);
}

TEST_F(WindowMouse, TheToolbarKeepsItsClickAndAReleaseAboveThePictureGoesToRowZero) {
  EXPECT_FALSE(send(WM_LBUTTONDOWN, MK_LBUTTON, 100, 60));
  EXPECT_TRUE(sent(*h.session).empty());
  EXPECT_TRUE(send(WM_LBUTTONDOWN, MK_LBUTTON, 640, 442));
  // The press began on the picture, so its release is taken even at y 20 on the bars; refusing it
  // would leave the button held down remotely. x 640 still maps to 960, and y is clamped to row 0.
  EXPECT_TRUE(send(WM_LBUTTONUP, 0, 640, 20));
  const auto out = sent(*h.session);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1], std::string(session::encode_mouse_button(960, 0, 0, 0)));
}

TEST_F(WindowMouse, OverlayViewOnlyAndDrawing) {
  // With the overlay up, messages are neither taken nor sent, so the local interface gets them.
  write_locked(*h.overlay, true);
  EXPECT_FALSE(send(WM_LBUTTONDOWN, MK_LBUTTON, 640, 442));
  EXPECT_FALSE(send(WM_MOUSEMOVE, 0, 640, 442));
  EXPECT_TRUE(sent(*h.session).empty());
  write_locked(*h.overlay, false);

  // View only differs from the overlay: button messages on the picture are still taken, so they go
  // no further locally, but nothing is queued for the customer.
  h.session->view_only.store(true);
  EXPECT_TRUE(send(WM_LBUTTONDOWN, MK_LBUTTON, 640, 442));  // taken, nothing sent
  EXPECT_TRUE(send(WM_LBUTTONUP, 0, 640, 442));
  EXPECT_FALSE(send(WM_MOUSEMOVE, 0, 640, 442));
  EXPECT_TRUE(sent(*h.session).empty());
  h.session->view_only.store(false);

  // While drawing, the press starts a stroke (true) and a move with the button held continues it
  // (false). The release is taken but adds no message. x 644 gives (644 - 4) * 1920 / 1272, about
  // 966.
  h.session->drawing_on.store(true);
  EXPECT_TRUE(send(WM_LBUTTONDOWN, MK_LBUTTON, 640, 442));
  EXPECT_TRUE(send(WM_MOUSEMOVE, MK_LBUTTON, 644, 442));
  EXPECT_TRUE(send(WM_LBUTTONUP, 0, 644, 442));
  EXPECT_EQ(sent(*h.session), (std::vector<std::string>{std::string(session::encode_drawing_point(true, 960, 540)),
                                                         std::string(session::encode_drawing_point(false, 966, 540))}));
}

TEST_F(WindowMouse, OnlyTheNewestMoveWaitsAndFocusLossReleasesHeldKeys) {
  // A move is queued although it is reported as not taken. The second replaces the waiting first
  // one, so a slow connection does not replay a trail of old positions.
  EXPECT_FALSE(send(WM_MOUSEMOVE, 0, 100, 100));
  EXPECT_FALSE(send(WM_MOUSEMOVE, 0, 640, 442));
  EXPECT_EQ(sent(*h.session), std::vector<std::string>{std::string(session::encode_pointer_move(960, 540))});
  {
    // The braces release the lock before WM_KILLFOCUS goes in, because its handler works on the
    // same set in this thread.
    std::lock_guard lock(h.session->held_keys.lock);
    h.session->held_keys.value.insert(HeldKey{0x2A, 0});
  }
  EXPECT_FALSE(session_window_proc(h, window, WM_KILLFOCUS, 0, 0));
  EXPECT_EQ(sent(*h.session), (std::vector<std::string>{std::string(session::encode_key(0x2A, 1)),
                                                        std::string(session::encode_action(6, 0))}));
}

// ---- the keyboard hook ----

TEST(KeyboardHook, KeysGoToTheCustomerWithTheirScanCodesAndFlags) {
  Session s = connected_session();
  // In the expected key messages bit 0 of the second number means up and bit 1 means extended:
  // right Ctrl down is 2 and its release 3. Alt held down, as with Tab here, adds no bit.
  struct Case {
    HookKey key;
    std::string message;
  } cases[] = {
      {{VK_RSHIFT, 0x36, 0, WM_KEYDOWN}, session::encode_key(0x36, 0)},
      {{VK_RCONTROL, 0x1D, LLKHF_EXTENDED, WM_KEYDOWN}, session::encode_key(0x1D, 2)},
      {{VK_RCONTROL, 0x1D, LLKHF_EXTENDED | LLKHF_UP, WM_KEYUP}, session::encode_key(0x1D, 3)},
      {{VK_TAB, 0x0F, LLKHF_ALTDOWN, WM_SYSKEYDOWN}, session::encode_key(0x0F, 0)},
      {{'A', 0x1E, 0, WM_KEYDOWN}, session::encode_key(0x1E, 0)},
      // A message that does not say up: the event's up flag decides.
      {{'A', 0x1E, LLKHF_UP, WM_KEYDOWN}, session::encode_key(0x1E, 1)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(handle_hook_key(*s, c.key), HookVerdict::Swallow);
    EXPECT_EQ(sent(*s), std::vector<std::string>{c.message});
  }
  std::lock_guard lock(s->held_keys.lock);
  // Right Ctrl and A were released along the way, so only right Shift and Tab are still held. A is
  // gone although its last message was WM_KEYDOWN, because the up flag counted.
  EXPECT_EQ(s->held_keys.value, (std::set<HeldKey>{{0x36, 0}, {0x0F, 0}}));
}

TEST(KeyboardHook, KeysStayLocalWhenTheSessionCannotTakeThem) {
  const HookKey a{'A', 0x1E, 0, WM_KEYDOWN};
  Session s = connected_session();
  // F11 stays local even in a connected session that accepts input. Below, each switch is put back
  // before the next is tried, so every refusal has one cause.
  EXPECT_EQ(handle_hook_key(*s, HookKey{VK_F11, 0x57, 0, WM_KEYDOWN}), HookVerdict::PassOn);
  EXPECT_EQ(handle_hook_key(*s, HookKey{'A', 0x1E, LLKHF_LOWER_IL_INJECTED, WM_KEYDOWN}), HookVerdict::PassOn);
  s->view_only.store(true);
  EXPECT_EQ(handle_hook_key(*s, a), HookVerdict::PassOn);
  s->view_only.store(false);
  s->local_ui_keyboard.store(true);
  EXPECT_EQ(handle_hook_key(*s, a), HookVerdict::PassOn);
  s->local_ui_keyboard.store(false);
  s->connected.store(false);
  EXPECT_EQ(handle_hook_key(*s, a), HookVerdict::PassOn);
  EXPECT_TRUE(sent(*s).empty());
}

TEST(KeyboardHook, WinShiftSReleasesWinAndShiftAndAsksForTheLocalCopy) {
  Session s = connected_session();
  handle_hook_key(*s, {VK_LWIN, 0x5B, LLKHF_EXTENDED, WM_KEYDOWN});
  handle_hook_key(*s, {VK_LSHIFT, 0x2A, 0, WM_KEYDOWN});
  // Drops the two key-downs, so the next check sees only what the S causes.
  sent(*s);
  EXPECT_EQ(handle_hook_key(*s, {'S', 0x1F, 0, WM_KEYDOWN}), HookVerdict::Swallow);
  // Both Win keys and both Shift keys are released, though only the left ones were pressed. The
  // Win keys are extended, hence 3; the Shift keys are not, hence 1.
  EXPECT_EQ(sent(*s), (std::vector<std::string>{session::encode_key(0x5B, 3), session::encode_key(0x5C, 3),
                                                session::encode_key(0x2A, 1), session::encode_key(0x36, 1)}));
  EXPECT_TRUE(s->copy_screenshot_request.load());
  EXPECT_EQ(handle_hook_key(*s, {'S', 0x1F, LLKHF_UP, WM_KEYUP}), HookVerdict::Swallow);
  EXPECT_TRUE(sent(*s).empty());  // the S never reaches the customer
  std::lock_guard lock(s->held_keys.lock);
  // The released modifiers must also leave the held set, or a later release of all keys would send
  // them up again.
  EXPECT_TRUE(s->held_keys.value.empty());
}

TEST(KeyboardHook, CtrlVWithCopiedFilesIsHeldBackForThePaste) {
  Session s = connected_session();
  handle_hook_key(*s, {VK_LCONTROL, 0x1D, 0, WM_KEYDOWN});
  sent(*s);
  s->local_clipboard_holds_files.store(true);
  EXPECT_EQ(handle_hook_key(*s, {'V', 0x2F, 0, WM_KEYDOWN}), HookVerdict::Swallow);
  // The release is swallowed as well, since the customer's computer never saw this V go down.
  EXPECT_EQ(handle_hook_key(*s, {'V', 0x2F, LLKHF_UP, WM_KEYUP}), HookVerdict::Swallow);
  EXPECT_TRUE(sent(*s).empty());
  EXPECT_TRUE(s->paste_files_request.load());
  s->local_clipboard_holds_files.store(false);
  // Ctrl is still held, but with no files on the clipboard the same V is an ordinary key and is
  // sent.
  EXPECT_EQ(handle_hook_key(*s, {'V', 0x2F, 0, WM_KEYDOWN}), HookVerdict::Swallow);
  EXPECT_EQ(sent(*s), std::vector<std::string>{session::encode_key(0x2F, 0)});
}

TEST(ReleaseAllKeys, SendsEveryKeyUpThenTheActionEvenWithNothingHeld) {
  Session s = connected_session();
  release_all_keys(*s);
  EXPECT_EQ(sent(*s), std::vector<std::string>{session::encode_action(6, 0)});
  handle_hook_key(*s, {VK_RCONTROL, 0x1D, LLKHF_EXTENDED, WM_KEYDOWN});
  handle_hook_key(*s, {'A', 0x1E, 0, WM_KEYDOWN});
  sent(*s);
  release_all_keys(*s);
  // The release keeps the extended bit the key was pressed with: 2 for down becomes 3 for up.
  // Without it the left Ctrl would be released instead. The action comes last.
  EXPECT_EQ(sent(*s), (std::vector<std::string>{session::encode_key(0x1D, 3), session::encode_key(0x1E, 1),
                                                session::encode_action(6, 0)}));
}

// ---- the quality report ----

TEST(QualityReport, ANeverShownSessionHasNoPathCodecOrRates) {
  Session s = connected_session();
  QualityStats q;
  QualitySampling sampling;
  sampling.last = SteadyInstant{} + std::chrono::seconds(100);
  s->bytes_received.store(1000000);
  // Ten seconds after the last sampling, 1,000,000 bytes are 8,000,000 bits, or 0.8 Mbit/s. The
  // whole object is compared, so a path, codec or frame rate appearing in it fails the test.
  const auto report = session_stats_json(sampling, *s, "s-1", q, sampling.last + std::chrono::seconds(10));
  EXPECT_EQ(report, nlohmann::json({{"sessionId", "s-1"}, {"console", "1.4.72"}, {"seconds", 10.0},
                                    {"directSeconds", 0.0}, {"reconnects", 0}, {"mbpsAvg", 0.8}}));
}

TEST(QualityReport, RelayMixedRatesCappedAndRoundTrips) {
  Session s = connected_session();
  s->picture_kind.store(1);
  QualityStats q;
  add_quality_sample(q, *s, 1.0, 300, true);  // 300 per second: capped in the report
  add_quality_sample(q, *s, 1.0, 30, true);
  q.rtt_sum = 30;
  q.rtt_count = 2;
  q.rtt_max = 20;
  QualitySampling sampling;
  sampling.last = SteadyInstant{} + std::chrono::seconds(5);
  sampling.presented_then = 0;
  // Passing the last sampling time as the current time adds no further seconds, so the figures
  // come from the samples above alone. The average round trip is 30 / 2 = 15.
  auto report = session_stats_json(sampling, *s, "s-2", q, sampling.last);
  EXPECT_EQ(report["path"], "relay");
  EXPECT_EQ(report["codec"], "H.264");
  EXPECT_EQ(report["fpsAvg"], 165.0);
  EXPECT_EQ(report["fpsMin"], 30.0);
  EXPECT_EQ(report["rttAvg"], 15.0);
  EXPECT_EQ(report["rttMax"], 20);
  EXPECT_FALSE(report.contains("ice"));
  s->direct_path.store(true);
  // One direct second after two relayed ones makes the path mixed: it reflects the whole session,
  // not just the present connection.
  add_quality_sample(q, *s, 1.0, 0, true);
  EXPECT_EQ(session_stats_json(sampling, *s, "s-2", q, sampling.last)["path"], "mixed");
  s->connected.store(false);  // a sample while disconnected adds only session time
  const double before = q.direct_seconds;
  add_quality_sample(q, *s, 1.0, 60, true);
  EXPECT_EQ(q.direct_seconds, before);
}

TEST(QualityReport, IceObjectOnlyAfterAnOffer) {
  Session s = connected_session();
  {
    std::lock_guard lock(s->ice->lock);
    s->ice->offers = 2;
    s->ice->local_srflx = 1;
    // Three candidates of different kinds, so the counts of 1 below show that they are counted by
    // kind and not as a total of 3.
    s->ice->remote_candidates = {{0, "10.0.0.2:5000"}, {2, "1.2.3.4:6000"}, {3, "5.6.7.8:7000"}};
    s->ice->state = 2;
  }
  QualityStats q;
  QualitySampling sampling;
  const auto ice = session_stats_json(sampling, *s, "s-3", q, sampling.last)["ice"];
  EXPECT_EQ(ice["offers"], 2);
  EXPECT_EQ(ice["remoteHost"], 1);
  EXPECT_EQ(ice["remoteRelay"], 1);
  EXPECT_EQ(ice["stunMapped"], true);
  EXPECT_EQ(ice["state"], "Connected");
}

// ---- test hooks and the accounts ----

TEST(SessionTestHooks, ScriptStepsAndNumbers) {
  SessionTestHooks hooks;
  hooks.script = "r.pic;menu.3";
  EXPECT_TRUE(test_steps(hooks).empty());  // a script without the dry-run switch runs nothing
  hooks.input = true;
  EXPECT_EQ(test_steps(hooks), (std::deque<std::string>{"r.pic", "menu.3"}));
  // The input switch stays on, so removing the script selects the default one rather than no
  // steps.
  hooks.script.reset();
  // The default script, step by step.
  EXPECT_EQ(test_steps(hooks),
            (std::deque<std::string>{"r.pic",   "shot",   "menu.2",  "r.pic",      "menu.3", "r.pic",
                                     "menu.1",  "r.input", "menu.15", "r.input",   "menu.16", "r.input",
                                     "menu.13", "r.pc",   "menu.24", "shot2",      "dlg.cancel", "r.pc",
                                     "menu.25", "dlg.ok", "r.chat",  "r.chat",     "r.term", "r.term"}));
  EXPECT_EQ(parse_signed("120"), 120);
  EXPECT_EQ(parse_signed("-5"), -5);
  // The whole text has to be a number; trailing characters make it fail instead of yielding 12.
  EXPECT_FALSE(parse_signed("12x"));
  EXPECT_EQ(parse_unsigned("30"), 30u);
  EXPECT_FALSE(parse_unsigned("-1"));
  EXPECT_FALSE(parse_unsigned(""));
}

TEST(SessionTestHooks, InputTestLineKeepsEveryDigitOfThePicture) {
  EXPECT_EQ(input_test_line(PictureRect{0, 84, 960, 540}, true), "input test: image 0 84 960 540, foreground true");
  // A picture fitted into the window sits at fractions of a pixel; no digit is cut.
  EXPECT_EQ(input_test_line(PictureRect{9.777771f, 60, 1244.4445f, 700}, false),
            "input test: image 9.777771 60 1244.4445 700, foreground false");
}

TEST(DeviceUsers, OnlyTheTextsOfUsersCount) {
  // An entry that is not text is skipped without losing those around it. A missing list or a null
  // reply gives an empty result, not an exception.
  EXPECT_EQ(accounts_from_reply(nlohmann::json::parse(R"({"users":["a",5,"b"]})")),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(accounts_from_reply(nlohmann::json::parse(R"({"other":1})")).empty());
  EXPECT_TRUE(accounts_from_reply(nullptr).empty());
}

}  // namespace
}  // namespace vv::remote
