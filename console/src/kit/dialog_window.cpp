// A dialog in a window of its own over its disabled owner, sized to its
// content; drawn inside the owner when no window of its own can be made. A
// console run hidden for tests opens the same window, only never shows it.
#include <cmath>

#include "kit/dialog.h"
#include "kit/text_edit.h"
#include "kit/ui.h"
#include "kit/ui_window.h"
#include "kit/window.h"

namespace vv::kit {
namespace {

constexpr float start_height = 640;
constexpr float max_height = 900;

struct DialogRun {
  DialogOutcome outcome = dialog_open;
  Dialog* dialog = nullptr;
  float height = start_height;  // DIPs
  float dpi = 96;
  HWND owner = nullptr;
  HWND window = nullptr;
  float width = 520;  // DIPs
  bool shown = false;
};

float dialog_width(const Dialog& d) {
  if (d.table) return 1000;
  if (!d.steps.empty()) return 560;
  for (const DialogField& f : d.fields)
    if (effective_kind(f.kind) == FieldKind::Copy && char_count(f.value) > 40) return 720;
  return 520;
}

// Sizes the window to `height` DIPs, centred over the owner (or the work area
// when the owner is minimised, off screen or too narrow), inside the work area.
void place_dialog(const DialogRun& run) {
  RECT rc{0, 0, static_cast<LONG>(run.width * run.dpi / 96), static_cast<LONG>(run.height * run.dpi / 96)};
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(run.window, GWL_STYLE));
  const DWORD ex_style = static_cast<DWORD>(GetWindowLongPtrW(run.window, GWL_EXSTYLE));
  AdjustWindowRectEx(&rc, style, FALSE, ex_style);
  const LONG margin = static_cast<LONG>(16 * run.dpi / 96);
  const HMONITOR monitor = MonitorFromWindow(run.owner, MONITOR_DEFAULTTONEAREST);
  const RectI work = monitor ? monitor_work_area(monitor)
                             : RectI{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const LONG w = std::min<LONG>(rc.right - rc.left, work.width() - 2 * margin);
  const LONG h = std::min<LONG>(rc.bottom - rc.top, work.height() - 2 * margin);
  RECT owner{};
  const bool owner_known = GetWindowRect(run.owner, &owner);
  const bool over_owner = owner_known && !IsIconic(run.owner) && owner.left >= -9999 && owner.top >= -9999 &&
                          (owner.right - owner.left) >= w / 2;
  LONG x, y;
  if (over_owner) {
    x = owner.left + ((owner.right - owner.left) - w) / 2;
    y = owner.top + ((owner.bottom - owner.top) - h) / 2;
  } else {
    x = work.left + (work.width() - w) / 2;
    y = work.top + (work.height() - h) / 2;
  }
  // The left and top limits win when the window does not fit.
  x = std::max<LONG>(std::min<LONG>(x, work.right - margin - w), work.left + margin);
  y = std::max<LONG>(std::min<LONG>(y, work.bottom - margin - h), work.top + margin);
  SetWindowPos(run.window, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

bool dialog_window_frame(void* data, Ui& ui) {
  DialogRun& run = *static_cast<DialogRun*>(data);
  // An owner asked to close takes its dialog with it, as it would be destroyed with it.
  if (const WindowState* owner = window_state(run.owner); owner && owner->close_requested) return false;
  gfx::fill_rect(ui.renderer, {0, 0, window_width_dips(ui), window_height_dips(ui)}, ui.palette.surface);
  if (ui.script_hook) ui.script_hook(ui, ScriptPhase::BeforeBody);
  run.outcome = dialog_body(ui, *run.dialog);
  if (ui.script_hook && run.outcome == dialog_open) ui.script_hook(ui, ScriptPhase::AfterBody);
  const float wanted = std::round(std::min(ui.content_height, max_height));
  if (std::fabs(wanted - run.height) > 1) {
    run.height = wanted;
    place_dialog(run);
    ui.repaint = true;
  } else if (!run.shown) {
    // Shown on the first frame whose height has settled, so it never jumps.
    run.shown = true;
    show_window(run.window);
  }
  return run.outcome == dialog_open;
}

DialogOutcome run_modal_dialog(Ui& owner, Dialog& d) {
  WindowOptions options;
  options.title = d.title;
  options.size = {dialog_width(d), start_height};
  Result<UiWindow> opened = UiWindow::open(options, owner.palette);
  if (!opened) return dialog_body(owner, d);
  UiWindow& dialog_window = *opened;
  const HWND window = dialog_window.hwnd();
  SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_MINIMIZEBOX));
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);

  DialogRun run;
  run.dialog = &d;
  run.dpi = dialog_window.state()->dpi;
  run.owner = owner.renderer.window;
  run.window = window;
  run.width = options.size.w;
  {
    Ui& ui = dialog_window.ui();
    ui.in_dialog_window = true;
    ui.script_hook = owner.script_hook;

    owner.input_stash = std::move(owner.input);
    owner.input = FrameInput{};

    SetWindowLongPtrW(window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(run.owner));
    EnableWindow(run.owner, FALSE);
    call_attention(window);

    run_window(ui, &run, dialog_window_frame);
  }
  const WindowState* after = window_state(window);
  const WindowState* owner_after = window_state(run.owner);
  const bool closed = (after && after->close_requested) || (owner_after && owner_after->close_requested);
  // The owner is enabled before the dialog goes, so it gets the activation back.
  EnableWindow(run.owner, TRUE);
  dialog_window.close();
  bring_to_front(run.owner);
  if (owner.input_stash) {
    owner.input = std::move(*owner.input_stash);
    owner.input_stash.reset();
  }
  if (run.outcome != dialog_open) return run.outcome;
  return closed ? dialog_cancelled : dialog_open;
}

}  // namespace vv::kit
