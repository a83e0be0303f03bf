/*
 * Drives a session window without a user when test hooks are set. read_session_test_hooks takes
 * the settings once, test_steps turns them into a queue of steps, and the functions that act are
 * called again and again but return at once until a picture is shown and their time has come.
 * Counted from loop_start, the screenshot waits 3 s, the input test 4 s and the script 5 s.
 * TestRun carries the progress between calls, so the screenshot and the input test run at most
 * once.
 */
#include "remote/session_test_input.h"

#include <charconv>
#include <mutex>

#include "base/float_text.h"
#include "base/utf.h"
#include "hooks/test_hooks.h"
#include "kit/widget_id.h"
#include "log/log.h"

namespace vv::remote {
namespace {

using namespace std::chrono_literals;

const char* yes_no(bool v) { return v ? "true" : "false"; }

std::size_t held_count(SessionShared& s) {
  std::lock_guard lock(s.held_keys.lock);
  return s.held_keys.value.size();
}

// Goes through the system's input like a real key press and so reaches the window in front, unlike
// the clicks of run_input_test, which are sent straight to the session window.
void inject_key(WORD vk, WORD scan, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = scan;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof in);
}

LPARAM client_point(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

}  // namespace

std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars succeeds on a leading number and stops at the first other character, so the end is
  // compared too: "12s" reads 12 but is refused.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<std::int64_t> parse_signed(std::string_view text) {
  // from_chars takes a minus but no plus, so one plus is removed first: "+30" gives 30.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

SessionTestHooks read_session_test_hooks() {
  const auto test = hooks::test_hooks();
  SessionTestHooks h;
  h.input = test->test_input.has_value();
  if (const auto& v = test->test_remote_script) h.script = narrow(*v);
  h.shot_tools = test->shot_tools;
  h.shot_remote = test->shot_remote;
  if (const auto& v = test->test_seconds) h.seconds = parse_unsigned(narrow(*v));
  if (const auto& v = test->test_place) h.place = widen(narrow(*v)) == *v;  // valid text only
  if (const auto& v = test->test_fps) h.fps = parse_signed(narrow(*v));
  return h;
}

std::string input_test_line(const PictureRect& r, bool foreground) {
  return "input test: image " + float_text(r.left) + " " + float_text(r.top) + " " + float_text(r.width) + " " +
         float_text(r.height) + ", foreground " + yes_no(foreground);
}

std::deque<std::string> test_steps(const SessionTestHooks& hooks) {
  std::deque<std::string> steps;
  if (!hooks.input) return steps;
  if (!hooks.script) {
    for (const char* id : test_script_ids) steps.emplace_back(id);
    return steps;
  }
  std::string_view rest = *hooks.script;
  for (;;) {
    const auto semi = rest.find(';');
    // Without a further semicolon substr takes the whole rest. Empty parts are skipped, so
    // "r.pc;;shot" gives two steps.
    std::string_view step = rest.substr(0, semi);
    if (!step.empty()) steps.emplace_back(step);
    if (semi == std::string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
  return steps;
}

void run_test_step(TestRun& run, kit::Ui& ui, const SessionTestHooks& hooks, SteadyInstant loop_start,
                   std::uint32_t picture_width, SteadyInstant now) {
  if (run.steps.empty() || picture_width == 0 || now - loop_start <= 5s) return;
  // The first step has no predecessor and measures from loop_start, where the 5 s above already
  // cover the 250 ms.
  if (now - run.last_step.value_or(loop_start) <= 250ms) return;
  std::string step = std::move(run.steps.front());
  run.steps.pop_front();
  run.last_step = now;
  if (step == "shot") {
    // Drawing must end before the image can be saved, and begin again because the caller is still
    // inside its frame and draws more afterwards. Without a path the step is used up with no
    // effect.
    if (hooks.shot_tools) {
      (void)gfx::end_draw(ui.renderer);
      (void)gfx::save_png(ui.renderer, *hooks.shot_tools);
      gfx::begin_draw(ui.renderer);
    }
  } else {
    // Hands the widget's id to the kit instead of sending a mouse message, so a step needs no
    // screen position.
    ui.pending_activation = kit::widget_id(step);
    log::event("script click " + step);
  }
  ui.repaint = true;
}

void run_dialog_test_step(TestRun& run, kit::Ui& dialog, const SessionTestHooks& hooks, SteadyInstant loop_start,
                          std::uint32_t picture_width) {
  // Dialog steps come off the same queue as the window's own, so a script can open a dialog and
  // then press its buttons.
  run_test_step(run, dialog, hooks, loop_start, picture_width, std::chrono::steady_clock::now());
  if (!run.steps.empty()) dialog.repaint = true;
}

void save_remote_shot(TestRun& run, gfx::Renderer& r, const SessionTestHooks& hooks, bool new_picture,
                      std::uint32_t picture_width, SteadyInstant loop_start, SteadyInstant now) {
  if (run.remote_shot_done || !hooks.shot_remote || !new_picture || picture_width == 0 || now - loop_start <= 3s)
    return;
  run.remote_shot_done = true;  // also when writing fails: one try is the hook's promise
  const Status saved = gfx::save_png(r, *hooks.shot_remote);
  if (!saved) log::event("shot failed: " + saved.error().message);
}

void run_input_test(TestRun& run, HWND window, SessionShared& s, ViewGeometry& g, std::uint32_t picture_width,
                    SteadyInstant loop_start, SteadyInstant now) {
  if (run.input_test_done || !s.dry_run_input || now - loop_start <= 4s || picture_width == 0) return;
  run.input_test_done = true;
  const PictureRect r = read_locked(g.rect);
  log::event(input_test_line(r, GetForegroundWindow() == window));
  const int cx = static_cast<int>(r.left + r.width / 2), cy = static_cast<int>(r.top + r.height / 2);
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, client_point(cx, cy));
  SendMessageW(window, WM_LBUTTONUP, 0, client_point(cx, cy));
  // Needs a margin to the left of the picture, so that x = 1 lies outside it; a picture flush with
  // the edge gets no second click.
  if (r.left > 2) {  // once more beside the picture: that click stays local
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, client_point(1, cy));
    SendMessageW(window, WM_LBUTTONUP, 0, client_point(1, cy));
  }
  // The injected key goes to whichever window is in front, so the log line below tells whether the
  // counts after it can mean anything.
  SetForegroundWindow(window);
  Sleep(100);
  log::event(std::string("foreground before key: ") + yes_no(GetForegroundWindow() == window));
  inject_key(0x7C, 0x64, false);  // F13: no local meaning
  // SendInput returns before the key has been handled; the pause gives it time to show up in
  // held_keys.
  Sleep(150);
  log::event("held after key down: " + std::to_string(held_count(s)));
  // Only the message is sent, the focus itself stays. The two counts around it show whether the
  // window let go of its held keys.
  SendMessageW(window, WM_KILLFOCUS, 0, 0);
  log::event("held after focus lost: " + std::to_string(held_count(s)));
  // The system still takes F13 as pressed, so the test releases it.
  inject_key(0x7C, 0x64, true);
}

}  // namespace vv::remote
