#pragma once
// The per-window UI context and the frame loop. Every frame the window's frame
// callback draws the whole window from the program's state; the context keeps
// only what must survive between frames (hover, active and focus ids, caret,
// animations, toasts).
//
// Sections: frame input; the context; the loop and the frame bracket.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gfx/renderer.h"
#include "kit/palette.h"
#include "kit/toast_queue.h"
#include "kit/window.h"

namespace vv::kit {

// ---- frame input: moved out of the WindowState at the start of each frame ----

struct FrameInput {
  std::vector<std::uint32_t> chars;  // Unicode scalar values
  std::vector<std::uint32_t> keys;   // key entries (window_math.h)
  float pointer_x = -1, pointer_y = -1;
  float wheel_y = 0, wheel_x = 0;
  bool down = false;
  bool pressed = false;
  bool released = false;
  bool double_click = false;
  bool right_click = false;
  // Where this frame's press happened: the pointer may have moved on before the frame ran.
  float press_x = -1, press_y = -1;
};

// ---- the context ----

struct WidgetRect {
  std::uint64_t id = 0;
  gfx::Rect rect;
};

struct Tooltip {
  std::string text;
  float x = 0, y = 0;  // anchor, DIPs
};

inline constexpr std::uint64_t caret_end = UINT64_MAX;

struct Ui;
enum class ScriptPhase { BeforeBody, AfterBody };
// A test script's stage in the frames of the dialog windows a window opens:
// while a dialog runs its own loop, the owner's script goes on in it.
using ScriptHook = std::function<void(Ui& dialog, ScriptPhase phase)>;

struct Ui {
  std::optional<std::uint64_t> pending_activation;
  gfx::Renderer renderer;
  FrameInput input;
  std::vector<std::uint64_t> focus_order;
  std::vector<WidgetRect> widgets;
  std::vector<Toast> toasts;
  std::optional<Tooltip> tooltip;
  std::optional<FrameInput> input_stash;
  std::chrono::steady_clock::time_point last_frame;
  std::unordered_map<std::uint64_t, float> animations;
  // The column widths of the table being drawn; kept so an idle frame allocates nothing.
  std::vector<float> table_widths;
  std::uint64_t hover_prev = 0;
  std::uint64_t hover = 0;
  std::uint64_t active = 0;
  std::uint64_t focus = 0;
  std::uint64_t keyboard_owner = 0;
  std::uint64_t caret = 0;
  bool select_all = false;
  std::optional<gfx::Rect> clip;
  Palette palette{};
  float content_height = 0;
  float frame_ms = 0;
  bool focus_visible = false;
  bool cursor_hand = false;
  bool cursor_resize = false;
  bool repaint = false;
  bool in_dialog_window = false;
  bool screenshot_mode = false;
  bool press_taken = false;
  bool drag_on_empty_press = false;
  bool animations_on = false;
  // Passed on to the dialog windows this window opens, and theirs.
  ScriptHook script_hook;
};

Ui new_ui(gfx::Renderer renderer, const Palette& palette);

// ---- the loop and the frame bracket ----

// Returns keep-running.
using FrameCallback = bool (*)(void* data, Ui& ui);

// Runs until the window has gone, a close was requested or the callback
// returned false; draws only when the window is dirty, else sleeps in the queue.
void run_window(Ui& ui, void* data, FrameCallback frame);

// Moves the input gathered by the window procedure into this frame.
void take_frame_input(Ui& ui, WindowState& s);

void begin_frame(Ui& ui);
void end_frame(Ui& ui);

// Window size in DIPs, from the renderer.
float window_width_dips(const Ui& ui);
float window_height_dips(const Ui& ui);

// Marks the context's window for another frame.
void mark_dirty(Ui& ui);

// Drawn by the toasts of the widget set after the frame callback.
void draw_toasts(Ui& ui);

}  // namespace vv::kit
