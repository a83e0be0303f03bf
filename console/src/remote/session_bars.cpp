// The caption band, the toolbar row and the View menu of the session window,
// and full screen.
#include "remote/session_bars.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "gfx/text.h"
#include "kit/table.h"
#include "kit/toasts.h"
#include "kit/widgets.h"
#include "remote/session_audio.h"

namespace vv::remote {
namespace {

constexpr float caption_h = 40, toolbar_top = 40, toolbar_h = 44, row_y = 46;
constexpr float menu_width = 290;

enum Command : std::uint32_t {
  fit_command = 1, fill_command = 2, actual_command = 3, stretch_command = 9, full_screen_command = 41,
  voice_command = 73
};
constexpr float button_gap = 2, toggle_gap = 12, toggle_size = 32;

kit::MenuItem item(const char* label, std::uint32_t command, bool checked) { return {label, command, checked}; }

kit::Menu view_menu(const BarsState& b, float button_x, float window_w) {
  kit::Menu m;
  m.items = {item("Prilagodi oknu", fit_command, b.mode == ScaleMode::Fit),
             item("Zapolni okno (obreži robove)", fill_command, b.mode == ScaleMode::Fill),
             item("Zapolni okno (raztegni)", stretch_command, b.mode == ScaleMode::Stretch),
             item("Prava velikost (1:1)", actual_command, b.mode == ScaleMode::Actual),
             item("", 0, false),
             item("Celozaslonsko (F11)", full_screen_command, b.full_screen.has_value() && !b.spanning)};
  m.x = std::min(button_x, std::max(window_w - 295, 0.0f));
  m.y = b.full_screen ? 60 : 82;
  m.width = menu_width;
  return m;
}

kit::Menu more_menu(const SessionShared& s, float button_x, float window_w, bool full_screen) {
  kit::Menu m;
  m.items = {item("Pogovor s stranko (mikrofon)", voice_command, s.voice_on.load())};
  m.x = std::min(button_x, std::max(window_w - 295, 0.0f));
  m.y = full_screen ? 60 : 82;
  m.width = menu_width;
  return m;
}

// A toolbar toggle: highlighted while on.
bool toggle_button(kit::Ui& ui, std::string_view id, const gfx::Rect& rect, bool on, std::string_view glyph,
                   std::string_view tooltip) {
  if (on) {
    gfx::fill_rounded_rect(ui.renderer, rect, 9, ui.palette.accent_soft);
    gfx::stroke_rounded_rect(ui.renderer, rect, 9, ui.palette.accent_text);
  }
  return kit::icon_button_with_tooltip(ui, id, rect, glyph, tooltip);
}

// The notice while it lasts, else the status text, else the statistics.
std::string status_text(SessionShared& s, const std::string& statistics) {
  {
    std::lock_guard lock(s.notice.lock);
    if (s.notice.value.text && std::chrono::steady_clock::now() < s.notice.value.expires) return *s.notice.value.text;
  }
  std::string status = get_text(s.status_text);
  return status.empty() ? statistics : status;
}

bool draw_caption(kit::Ui& ui, SessionShared& s, const BarsInput& in, float width) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& pal = ui.palette;
  gfx::fill_rect(r, {0, 0, width, caption_h}, pal.bg);
  const gfx::TextStyle name_style{14, 600, 0};
  const float name_w = std::clamp(gfx::measure_text_width(r, in.device_name, name_style), 70.0f, 202.0f);
  gfx::draw_text(r, in.device_name, {45, 0, name_w, caption_h}, name_style, pal.text, gfx::align_left);
  const bool connected = get_text(s.status_text).empty();
  const float pill_x = name_w + 55, pill_w = connected ? 89.0f : 125.0f;
  gfx::fill_rounded_rect(r, {pill_x, 10, pill_w, 20}, 10, connected ? (pal.success & 0x00FFFFFF) | 0x2E000000 : pal.surface_raised);
  gfx::fill_dot(r, pill_x + 10, 20, connected ? pal.success : pal.warning);
  gfx::draw_text(r, connected ? "Povezano" : "Povezovanje …", {pill_x + 18, 10, pill_w - 22, 20}, {11, 400, 0}, pal.text,
                 gfx::align_left);
  const float status_x = pill_x + pill_w + 10;
  gfx::draw_text(r, status_text(s, in.statistics), {status_x, 0, std::max(width - 148 - status_x, 0.0f), caption_h},
                 {11, 400, 0}, pal.text_muted, gfx::align_left);
  bool close = kit::icon_button_with_tooltip(ui, "r.caption.0", {width - 42, 6, 38, 28}, "\xEE\xA2\xBB", "Zapri sejo");
  const bool maximised = IsZoomed(in.window) != FALSE;
  if (kit::icon_button_with_tooltip(ui, "r.caption.1", {width - 88, 6, 38, 28}, maximised ? "\xEE\xA4\xA3" : "\xEE\xA4\xA2",
                                    maximised ? "Obnovi velikost okna" : "Povečaj okno"))
    ShowWindow(in.window, maximised ? SW_RESTORE : SW_MAXIMIZE);
  if (kit::icon_button_with_tooltip(ui, "r.caption.2", {width - 134, 6, 38, 28}, "\xEE\xA4\xA1", "Minimiziraj"))
    ShowWindow(in.window, SW_MINIMIZE);
  return close;
}

}  // namespace

void toggle_full_screen(HWND window, std::optional<FullScreenSave>& saved) {
  if (saved) {
    SetWindowLongPtrW(window, GWL_STYLE, saved->style);
    SetWindowPlacement(window, &saved->placement);
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    saved.reset();
    return;
  }
  FullScreenSave save;
  save.placement.length = sizeof save.placement;
  GetWindowPlacement(window, &save.placement);
  save.style = GetWindowLongPtrW(window, GWL_STYLE);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) return;
  saved = save;
  SetWindowLongPtrW(window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
  const RECT& m = info.rcMonitor;
  SetWindowPos(window, nullptr, m.left, m.top, m.right - m.left, m.bottom - m.top, SWP_NOZORDER | SWP_FRAMECHANGED);
}

bool toolbar_shown(const BarsState& b, const kit::Ui& ui) {
  if (b.menu) return true;
  if (b.full_screen) return ui.input.pointer_y >= 0 && ui.input.pointer_y <= 76;
  return !b.folded || (ui.input.pointer_y >= 0 && ui.input.pointer_y < 84);
}

bool run_bars_command(BarsState& b, kit::Ui& ui, std::uint32_t command, const BarsInput& in) {
  switch (command) {
    case fit_command:
      b.mode = ScaleMode::Fit;
      kit::toast(ui, kit::ToastKind::Info, "Slika je prilagojena oknu.");
      return true;
    case fill_command:
      b.mode = ScaleMode::Fill;
      kit::toast(ui, kit::ToastKind::Info, "Slika zapolni okno z obrezanimi robovi.");
      return true;
    case actual_command:
      b.mode = ScaleMode::Actual;
      kit::toast(ui, kit::ToastKind::Info, "Prikaz v pravi velikosti.");
      return true;
    case stretch_command:
      b.mode = ScaleMode::Stretch;
      kit::toast(ui, kit::ToastKind::Info, "Slika zapolni celotno okno.");
      return true;
    case full_screen_command:
      b.toggle_full_screen_next = true;
      b.spanning = false;
      return true;
    case voice_command:
      toggle_voice(ui, in.session, in.microphone);
      return true;
    default:
      return false;
  }
}

bool draw_bars(BarsState& b, kit::Ui& ui, SessionShared& s, const BarsInput& in) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& pal = ui.palette;
  const float width = kit::window_width_dips(ui);
  if (b.toggle_full_screen_next) {
    b.toggle_full_screen_next = false;
    const bool entering = !b.full_screen;
    toggle_full_screen(in.window, b.full_screen);
    if (entering && b.full_screen)
      kit::toast(ui, kit::ToastKind::Info, "Celozaslonski prikaz: orodja so na zgornjem robu zaslona (izhod: F11).");
  }
  bool close = false;
  if (!b.full_screen) close |= draw_caption(ui, s, in, width);
  if (toolbar_shown(b, ui)) {
    const float top = b.full_screen ? 8.0f : toolbar_top;
    gfx::fill_rect(r, {0, top, width, toolbar_h}, pal.bg2);
    gfx::fill_rect(r, {0, top, width, 1}, pal.border);
    gfx::fill_rect(r, {0, top + toolbar_h - 1, width, 1}, pal.border);
    const float y = top + (row_y - toolbar_top);
    const gfx::TextStyle label{13, 600, 0};
    if (kit::styled_button(ui, "r.pic", {12, y, 77, 32}, "Pogled ▾", kit::ButtonStyle::Subtle, label, true))
      b.menu = view_menu(b, 12, width);
    const float more_x = 12 + 77 + button_gap;
    if (kit::styled_button(ui, "r.more", {more_x, y, 60, 32}, "Več ▾", kit::ButtonStyle::Subtle, label, true))
      b.menu = more_menu(s, more_x, width, b.full_screen.has_value());
    const bool sound = s.sound_on.load();
    if (toggle_button(ui, "r.sound", {more_x + 60 + toggle_gap, y, toggle_size, toggle_size}, sound,
                      sound ? "\xEE\x9D\xA7" : "\xEE\x9D\x8F", sound ? "Izklopi zvok" : "Vklopi zvok"))
      toggle_sound(ui, s);
    const float end_w = gfx::measure_text_width(r, "Prekini", label) + 19;
    close |= kit::styled_button(ui, "r.end", {width - 12 - end_w, y, end_w, 32}, "Prekini", kit::ButtonStyle::Danger,
                                label, true);
  }
  if (const std::uint32_t chosen = kit::popup_menu(ui, b.menu)) run_bars_command(b, ui, chosen, in);
  return close;
}

void draw_waiting_card(kit::Ui& ui, SessionShared& s, float inset, double seconds, bool animations) {
  const float w = kit::window_width_dips(ui), h = kit::window_height_dips(ui);
  const gfx::Rect card{(w - 420) / 2, std::max((h - 100 + inset) / 2, 84.0f), 420, 100};
  kit::panel(ui, card, 14);
  gfx::draw_text(ui.renderer, "Pripravljam oddaljeni zaslon", {card.x, card.y + 17, card.w, 27}, {15, 600, 0},
                 ui.palette.text, gfx::align_center);
  gfx::draw_text(ui.renderer, get_text(s.progress_text) + " (" + std::to_string(static_cast<long long>(seconds)) + " s)",
                 {card.x, card.y + 43, card.w, 24}, {13, 400, 0}, ui.palette.text_muted, gfx::align_center);
  // The block sweeps across the track in 1.3 s and back.
  const double r = animations ? std::fmod(seconds / 1.3, 2.0) : 0.5;
  gfx::fill_rounded_rect(ui.renderer, {card.x + 110, card.y + 77, 200, 4}, 2, ui.palette.surface_raised);
  gfx::fill_rounded_rect(ui.renderer, {card.x + 110 + 130 * static_cast<float>(std::min(r, 2 - r)), card.y + 77, 70, 4}, 2,
                         ui.palette.accent);
}

}  // namespace vv::remote
