// The scripted test runner. Steps are written as event lines, so a run can be
// followed in the log and in the test log file.
#include "shell/test_runner.h"

#include <algorithm>

#include "base/files.h"
#include "base/unicode_case.h"
#include "base/utf.h"
#include "gfx/renderer.h"
#include "hooks/test_hooks.h"
#include "kit/toasts.h"
#include "kit/widget_id.h"
#include "lan/netflow.h"
#include "log/log.h"
#include "base/worker.h"
#include "shell/device_open.h"
#include "records/device_records.h"
#include "pages/nav_rules.h"
#include "shell/test_script.h"

namespace vv::shell {
namespace {

constexpr auto step_gap = std::chrono::milliseconds(500);
constexpr auto watchdog_gap = std::chrono::milliseconds(4000);
constexpr auto walk_gap = std::chrono::milliseconds(900);

std::optional<std::string> narrow_hook(const std::optional<std::wstring>& value) {
  if (!value) return std::nullopt;
  return narrow(*value);
}

// A value that is not valid Unicode names nothing: the self-test then takes any.
std::string netflow_hook(const std::optional<std::wstring>& value) {
  if (!value) return {};
  std::string text = narrow(*value);
  return widen(text) == *value ? text : std::string();
}

// Into the window the step runs in: the main window, or the dialog open over it.
void pending_input(kit::Ui& ui, const std::vector<std::uint32_t>& keys, const std::vector<std::uint32_t>& chars) {
  kit::WindowState* ws = kit::window_state(ui.renderer.window);
  if (!ws) return;
  ws->keys.insert(ws->keys.end(), keys.begin(), keys.end());
  ws->chars.insert(ws->chars.end(), chars.begin(), chars.end());
  ws->dirty = true;
}

// The first row of the page view's first list: none without a page view or a list.
void select_row(ShellState& s, std::string_view argument) {
  if (!s.device_page || s.device_page->tab_tables.empty()) return;
  const std::size_t row = parse_step_number(argument).value_or(0);
  // On the device's files tab the row is one of the listed files.
  if (s.device_page->device_id && s.device_page->device_tab == device::files_tab) {
    s.device_page->device.file_table.selected = row;
    return;
  }
  kit::TableState& table = s.device_page->tab_tables.front();
  table.selected = row;
}

void take_shot(ShellState& s, kit::Ui& ui, std::string_view path) {
  const std::wstring file = widen(path);
  if (!s.test_hooks.shot_force && files::exists(file)) return;
  kit::draw_toasts(ui);
  gfx::end_draw(ui.renderer);
  (void)gfx::save_png(ui.renderer, file);
  gfx::begin_draw(ui.renderer);
}

void gallery(ShellState& s, kit::Ui& ui, std::string_view folder) {
  std::vector<PlacedWidget> placed;
  placed.reserve(ui.widgets.size());
  for (const kit::WidgetRect& w : ui.widgets) placed.push_back(PlacedWidget{w.id, w.rect});
  s.test_targets = gallery_targets(placed);
  const std::string_view label = pages::nav_table[s.nav_index].label;
  const std::vector<std::string> steps = gallery_steps(s.test_targets.size(), folder, label);
  s.test_script.insert(s.test_script.begin(), steps.begin(), steps.end());
  log::event("gallery " + std::string(label) + ": " + std::to_string(s.test_targets.size()) + " clickables");
}

void click_nth(ShellState& s, kit::Ui& ui, std::string_view argument) {
  const auto n = parse_step_number(argument);
  if (!n || *n >= s.test_targets.size()) return;
  const std::uint64_t id = s.test_targets[*n];
  gfx::Rect at{};
  for (const kit::WidgetRect& w : ui.widgets)
    if (w.id == id) {
      at = w.rect;
      break;
    }
  log::event(clickn_line(at));
  ui.pending_activation = id;
}

// The wheel over the middle of a widget drawn in this frame. It is handed to
// the next frame's input together with its point, so no real pointer move
// in between can take it elsewhere.
void wheel_over(ShellState& s, kit::Ui& ui, std::string_view argument) {
  const auto step = parse_wheel_step(argument);
  if (!step) return;
  const std::uint64_t id = kit::widget_id(step->id);
  for (const kit::WidgetRect& w : ui.widgets)
    if (w.id == id) {
      s.test_wheel = TestWheel{w.rect.x + w.rect.w / 2, w.rect.y + w.rect.h / 2, static_cast<float>(step->notches)};
      return;
    }
  log::event("wheel " + std::string(step->id) + " not drawn");
}

void run_step(ShellState& s, kit::Ui& ui, const std::string& step) {
  const TestCommand c = split_test_command(step);
  if (c.verb == "row") {
    select_row(s, c.argument);
  } else if (c.verb == "key") {
    if (const auto n = parse_step_number(c.argument)) pending_input(ui, {*n}, {});
  } else if (c.verb == "type") {
    std::vector<std::uint32_t> chars;
    for (std::size_t i = 0; i < c.argument.size();) {
      std::size_t len = 1;
      chars.push_back(utf8_code_point(c.argument, i, len));
      i += std::max<std::size_t>(len, 1);
    }
    pending_input(ui, {}, chars);
  } else if (c.verb == "page") {
    s.device_page.reset();
    s.device_record.reset();
    if (const auto at = pages::nav_position(pages::nav_table, c.argument)) s.nav_index = *at;
  } else if (c.verb == "device") {
    if (const auto row = find_device_row(s.device_list.rows, c.argument))
      open_device_page(s, fleet::OpenDeviceRequest{records::device_text(*row, "id"), records::device_text(*row, "displayName"), false});
  } else if (c.verb == "click") {
    ui.pending_activation = kit::widget_id(c.argument);
  } else if (c.verb == "wheel") {
    wheel_over(s, ui, c.argument);
  } else if (c.verb == "clickn") {
    click_nth(s, ui, c.argument);
  } else if (c.verb == "toast") {
    kit::toast(ui, kit::ToastKind::Info, c.argument);
  } else if (c.verb == "shot") {
    take_shot(s, ui, c.argument);
  } else if (c.verb == "dump") {
    ui.renderer.dump_on = true;
    ui.renderer.dump.clear();
    s.test_capture = std::string(c.argument);
  } else if (c.verb == "expect") {
    log::event(expect_line(s.test_drawn_texts, c.argument));
  } else if (c.verb == "gallery") {
    gallery(s, ui, c.argument);
  } else if (c.verb == "netflow") {
    // Every step starts one more run; nothing waits for it.
    (void)start_detached("", [client = s.client, choice = s.test_hooks.netflow] { lan::netflow_self_test_thread(client, choice); });
  }
}

// Steps that change the main window's page or state under a running dialog
// wait until it has closed: the frame that opened the dialog still holds them.
bool waits_for_main_window(std::string_view step) {
  const std::string_view verb = split_test_command(step).verb;
  return verb == "row" || verb == "page" || verb == "device" || verb == "gallery";
}

void script_step(ShellState& s, kit::Ui& ui, Clock::time_point now, bool in_dialog) {
  if (s.test_script.empty()) return;
  if (now - s.test_step_clock > watchdog_gap) {
    log::event("frame alive, waiting step " + s.test_script.front() + ", flow " +
               (pages::is_idle(s.dialog.current) ? "none" : "open"));
    s.test_step_clock = now - std::chrono::milliseconds(400);
  }
  ui.repaint = true;  // the next step comes due without input
  if (now - s.test_step_clock <= step_gap) return;
  if (in_dialog && waits_for_main_window(s.test_script.front())) return;
  s.test_step_clock = now;
  const std::string step = std::move(s.test_script.front());
  s.test_script.pop_front();
  log::event("step " + step);
  run_step(s, ui, step);
}

// A dialog window's frames: the dump bracket and the script's steps, as in the main frame.
void dialog_script_stage(ShellState& s, kit::Ui& ui, kit::ScriptPhase phase) {
  if (phase == kit::ScriptPhase::BeforeBody) {
    begin_test_dump_frame(s, ui);
    return;
  }
  script_step(s, ui, Clock::now(), true);
  finish_test_dump(s, ui);
}

}  // namespace

TestHooks read_test_hooks() {
  const auto test = hooks::test_hooks();
  TestHooks h;
  h.script = narrow_hook(test->test_script);
  h.page = narrow_hook(test->test_page);
  h.palette = test->test_palette.has_value();
  h.walk = test->test_walk.has_value();
  h.shot_force = test->shot_force.has_value();
  h.netflow.device_fragment = netflow_hook(test->netflow_device);
  h.netflow.device_ip = netflow_hook(test->netflow_ip);
  return h;
}

void start_test_run(ShellState& s, kit::Ui& ui, Clock::time_point now) {
  if (s.test_hooks.script) {
    s.test_script = split_test_script(*s.test_hooks.script);
    ui.script_hook = [&s](kit::Ui& dialog, kit::ScriptPhase phase) { dialog_script_stage(s, dialog, phase); };
  }
  s.test_step_clock = now;
  if (s.test_hooks.walk) {
    const std::vector<std::size_t> walk = pages::walk_positions();
    s.test_walk.assign(walk.begin(), walk.end());
  }
  s.test_walk_clock = now;
}

void test_walk_step(ShellState& s, kit::Ui& ui, Clock::time_point now) {
  if (s.test_walk.empty() || now - s.test_walk_clock <= walk_gap) {
    if (!s.test_walk.empty()) ui.repaint = true;
    return;
  }
  s.nav_index = s.test_walk.front();
  s.test_walk.pop_front();
  s.test_walk_clock = now;
  if (!s.test_walk.empty()) ui.repaint = true;
}

void test_runner_step(ShellState& s, kit::Ui& ui, Clock::time_point now) { script_step(s, ui, now, false); }

void begin_test_dump_frame(ShellState& s, kit::Ui& ui) {
  if (s.test_capture && s.test_capture_armed) ui.renderer.dump.clear();
}

void begin_test_wheel_frame(ShellState& s, kit::Ui& ui) {
  if (!s.test_wheel) return;
  ui.input.pointer_x = s.test_wheel->x;
  ui.input.pointer_y = s.test_wheel->y;
  ui.input.wheel_y += s.test_wheel->notches;
  s.test_wheel.reset();
}

void finish_test_dump(ShellState& s, kit::Ui& ui) {
  if (!s.test_capture) return;
  if (!s.test_capture_armed) {
    s.test_capture_armed = true;
    ui.renderer.dump.clear();
    ui.repaint = true;
    return;
  }
  s.test_capture_armed = false;
  s.test_drawn_texts.clear();
  // The renderer's dump lines are "x,y text"; the runner keeps the texts.
  for (const std::string& line : ui.renderer.dump) {
    const std::size_t blank = line.find(' ');
    s.test_drawn_texts.push_back(blank == std::string::npos ? std::string() : line.substr(blank + 1));
  }
  ui.renderer.dump.clear();
  ui.renderer.dump_on = false;
  std::string joined;
  for (std::size_t i = 0; i < s.test_drawn_texts.size(); ++i) {
    if (i) joined += '\n';
    joined += s.test_drawn_texts[i];
  }
  const std::string path = std::move(*s.test_capture);
  s.test_capture.reset();
  (void)files::write_all(widen(path), joined);
  log::event("dump " + std::to_string(s.test_drawn_texts.size()) + " lines -> " + path);
}

}  // namespace vv::shell
