#pragma once
// Test hooks of the session window, read once when it opens: the dry-run
// switch with its script of widget clicks and its input test, screenshots of
// the window, a time limit, the placement and a frame-rate override.
#include <windows.h>

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "kit/ui.h"
#include "remote/session_state.h"
#include "remote/view_geometry.h"

namespace vv::remote {

struct SessionTestHooks {
  bool input = false;  // KX_TEST_INPUT: dry run, script and input test
  std::optional<std::string> script;  // KX_TEST_REMOTE_SCRIPT
  std::optional<std::wstring> shot_tools;   // KX_SHOT_TOOLS
  std::optional<std::wstring> shot_remote;  // KX_SHOT_REMOTE
  std::optional<std::uint64_t> seconds;     // KX_TEST_SECONDS
  bool place = false;                       // KX_TEST_PLACE
  std::optional<std::int64_t> fps;          // KX_TEST_FPS
};

SessionTestHooks read_session_test_hooks();

// The whole-number text of KX_TEST_SECONDS and KX_TEST_FPS: decimal digits,
// a sign only where allowed; none for anything else or an overflow.
std::optional<std::uint64_t> parse_unsigned(std::string_view text);
std::optional<std::int64_t> parse_signed(std::string_view text);

inline constexpr std::array<const char*, 24> test_script_ids = {
    "r.pic",  "shot",   "menu.2",  "r.pic",      "menu.3", "r.pic",   "menu.1",  "r.input",
    "menu.15", "r.input", "menu.16", "r.input",  "menu.13", "r.pc",   "menu.24", "shot2",
    "dlg.cancel", "r.pc", "menu.25", "dlg.ok",   "r.chat", "r.chat",  "r.term",  "r.term"};

// The steps to run: none without the dry-run switch; the script's steps
// (split at semicolons) when one is given, else the default script.
std::deque<std::string> test_steps(const SessionTestHooks& hooks);

// The input test's first line: the picture rectangle, every digit of each value.
std::string input_test_line(const PictureRect& r, bool foreground);

struct TestRun {
  std::deque<std::string> steps;
  std::optional<SteadyInstant> last_step;
  bool remote_shot_done = false;
  bool input_test_done = false;
};

// One script step when it is due (a picture is shown, 5 s after the loop
// started, 250 ms after the previous step). Inside the frame's drawing.
void run_test_step(TestRun& run, kit::Ui& ui, const SessionTestHooks& hooks, SteadyInstant loop_start,
                   std::uint32_t picture_width, SteadyInstant now);
// The same step in a dialog window the session window opened; while steps
// are left the dialog keeps drawing, so the next one comes due.
void run_dialog_test_step(TestRun& run, kit::Ui& dialog, const SessionTestHooks& hooks, SteadyInstant loop_start,
                          std::uint32_t picture_width);
// The KX_SHOT_REMOTE screenshot, once, after a frame that showed a new picture.
void save_remote_shot(TestRun& run, gfx::Renderer& r, const SessionTestHooks& hooks, bool new_picture,
                      std::uint32_t picture_width, SteadyInstant loop_start, SteadyInstant now);
// The input test, once, under the dry-run switch: clicks on and beside the
// picture, a key down, the focus lost, the key up; each step logged.
void run_input_test(TestRun& run, HWND window, SessionShared& s, ViewGeometry& g, std::uint32_t picture_width,
                    SteadyInstant loop_start, SteadyInstant now);

}  // namespace vv::remote
