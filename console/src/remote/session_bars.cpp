// The caption band, the toolbar band and the floating toolbar of the session
// window, full screen and spanning, and the pending dialog.
#include "remote/session_bars.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "gfx/row_cache.h"
#include "gfx/text.h"
#include "kit/clipboard.h"
#include "kit/table.h"
#include "kit/toasts.h"
#include "kit/widget_id.h"
#include "kit/widgets.h"
#include "remote/session_audio.h"
#include "remote/session_dialogs.h"
#include "session/session_menus.h"

namespace vv::remote {
namespace {

// The 32-high row sits centred in the toolbar band: 40 + (44 - 32) / 2 = 46.
constexpr float caption_h = 40, toolbar_top = 40, toolbar_h = 44, row_y = 46;
constexpr float menu_width = 290, button_gap = 2, toggle_gap = 12, toggle_size = 32, toggle_step = 36;
constexpr float floating_h = 48;
constexpr std::uint64_t floating_key = kit::widget_id("r.fsbar");
const gfx::TextStyle row_label{13, 600, 0};

constexpr const char* monitor_glyph = "\xEE\x9F\xB4";
constexpr const char* close_glyph = "\xEE\xA2\xBB";
constexpr const char* minimise_glyph = "\xEE\xA4\xA1";

// A menu opens at its button's left edge, kept 5 DIPs inside the window.
kit::Menu menu_at(const BarsState& b, std::vector<kit::MenuItem> items, float button_x, float window_w) {
  kit::Menu m;
  m.items = std::move(items);
  // The 295 is the menu's width plus the margin. In a window 520 wide a button at 400 opens its
  // menu at 225; a window narrower than 295 gets 0.
  m.x = std::min(button_x, std::max(window_w - 295, 0.0f));
  // Just below the bar in use: the floating one ends at 8 + 48 = 56, the buttons in the band at 46
  // + 32 = 78.
  m.y = b.full_screen ? 60 : 82;
  m.width = menu_width;
  return m;
}

// Collects what the menus need from the window's own state and the shared session. The shared
// switches are loaded one by one, so they needn't all come from the same instant.
session::MenuState menu_state(const BarsState& b, const SessionShared& s) {
  session::MenuState m;
  m.mode = b.mode;
  m.full_screen = b.full_screen.has_value();
  m.spanning = b.spanning;
  m.quality = b.quality;
  m.frame_rate = b.frame_rate;
  m.tiles_only = s.tiles_only.load();
  m.view_only = s.view_only.load();
  m.drawing = s.drawing_on.load();
  m.input_blocked = b.input_blocked;
  m.screen_blanked = b.screen_blanked;
  m.terminal_pane = b.panes.terminal_open;
  m.camera = s.camera_on.load();
  m.voice = s.voice_on.load();
  m.handoff_in_menu = b.handoff_in_menu;
  return m;
}

// A count is at least 1: an empty file list and any other clipboard content both give nullopt.
std::optional<std::size_t> clipboard_file_count(HWND window) {
  const kit::ClipboardContent content = kit::clipboard_read(window);
  const auto* files = std::get_if<kit::ClipboardFiles>(&content);
  if (!files || files->paths.empty()) return std::nullopt;
  return files->paths.size();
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
    // Held while the text is copied out, and released before the status text is read. An expired
    // notice isn't cleared, only passed over.
    std::lock_guard lock(s.notice.lock);
    if (s.notice.value.text && std::chrono::steady_clock::now() < s.notice.value.expires) return *s.notice.value.text;
  }
  std::string status = get_text(s.status_text);
  return status.empty() ? statistics : status;
}

// The device's name and the connection pill from x; returns the pill's right edge.
float draw_name_and_pill(kit::Ui& ui, SessionShared& s, const std::string& name, float x, float y, float h,
                         float max_name) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& pal = ui.palette;
  const gfx::TextStyle name_style{14, 600, 0};
  // The name takes the width it needs between 70 and the limit, so the pill and what follows it
  // move with the name.
  const float name_w = std::clamp(gfx::measure_text_width(r, name, name_style), 70.0f, max_name);
  gfx::draw_text(r, name, {x, y, name_w, h}, name_style, pal.text, gfx::align_left);
  // An empty status text stands for a working connection; the pill's width, colours and label all
  // follow from it.
  const bool connected = get_text(s.status_text).empty();
  const float pill_x = x + name_w + 10, pill_y = y + (h - 20) / 2, pill_w = connected ? 89.0f : 125.0f;
  // The success colour keeps its RGB and gets alpha 0x2E, 46 of 255 or about 18%, as a tint behind
  // the text.
  gfx::fill_rounded_rect(r, {pill_x, pill_y, pill_w, 20}, 10,
                         connected ? (pal.success & 0x00FFFFFF) | 0x2E000000 : pal.surface_raised);
  gfx::fill_dot(r, pill_x + 10, pill_y + 10, connected ? pal.success : pal.warning);
  gfx::draw_text(r, connected ? "Povezano" : "Povezovanje …", {pill_x + 18, pill_y, pill_w - 22, 20}, {11, 400, 0},
                 pal.text, gfx::align_left);
  return pill_x + pill_w;
}

// Only the close click is returned, for the caller to act on; maximising and minimising are done
// on the spot.
bool draw_caption(kit::Ui& ui, SessionShared& s, const BarsInput& in, float width) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& pal = ui.palette;
  gfx::fill_rect(r, {0, 0, width, caption_h}, pal.bg);
  gfx::draw_text(r, monitor_glyph, {12, 8, 24, 24}, {18, 400, 2}, pal.text, gfx::align_center);
  const float pill_end = draw_name_and_pill(ui, s, in.start.device_name, 45, 0, caption_h, 202);
  const float status_x = pill_end + 10;
  // The leftmost button starts 134 from the right edge, so 148 leaves a gap of 14. In a narrow
  // window the width stops at 0 instead of turning negative.
  gfx::draw_text(r, status_text(s, in.statistics), {status_x, 0, std::max(width - 148 - status_x, 0.0f), caption_h},
                 {11, 400, 0}, pal.text_muted, gfx::align_left);
  bool close = kit::icon_button_with_tooltip(ui, "r.caption.0", {width - 42, 6, 38, 28}, close_glyph, "Zapri sejo");
  // Asked from Windows in each frame, so glyph and tooltip stay right when the window is maximised
  // by other means.
  const bool maximised = IsZoomed(in.window) != FALSE;
  if (kit::icon_button_with_tooltip(ui, "r.caption.1", {width - 88, 6, 38, 28}, maximised ? "\xEE\xA4\xA3" : "\xEE\xA4\xA2",
                                    maximised ? "Obnovi velikost okna" : "Povečaj okno"))
    ShowWindow(in.window, maximised ? SW_RESTORE : SW_MAXIMIZE);
  if (kit::icon_button_with_tooltip(ui, "r.caption.2", {width - 134, 6, 38, 28}, minimise_glyph, "Minimiziraj"))
    ShowWindow(in.window, SW_MINIMIZE);
  return close;
}

// The row of both modes from x to the limit; true when "Prekini" was clicked.
bool draw_row(BarsState& b, kit::Ui& ui, const BarsInput& in, float x, float y, float limit, float window_w) {
  // Menus and toggles are laid out from the left, the end button from the limit on the right, and
  // the handoff button appears only if the space between allows it.
  SessionShared& s = *in.session;
  gfx::Renderer& r = ui.renderer;
  const bool windowed = !b.full_screen;
  struct MenuButton {
    const char* id;
    const char* label;
    float width;
  };
  // The widths add up to 469, plus five gaps of 2 make 479. Both callers draw a panel 487 wide
  // behind them, 4 more on either side, so a changed width has to be carried over there.
  static constexpr MenuButton menus[] = {{"r.screens", "Zaslon ▾", 79}, {"r.pic", "Pogled ▾", 77},
                                         {"r.input", "Vnos ▾", 67},     {"r.pc", "Računalnik ▾", 100},
                                         {"r.files", "Datoteke ▾", 86}, {"r.more", "Več ▾", 60}};
  float bx = x;
  for (std::size_t i = 0; i < std::size(menus); ++i) {
    const MenuButton& m = menus[i];
    if (kit::styled_button(ui, m.id, {bx, y, m.width, 32}, m.label, kit::ButtonStyle::Subtle, row_label, true)) {
      // Built only on a click, so an open menu shows the state as it was when it opened.
      const session::MenuState state = menu_state(b, s);
      std::vector<kit::MenuItem> items;
      switch (i) {
        case 0: items = session::screen_menu_items(s.monitor_count.load(), b.selected_monitor); break;
        case 1: items = session::view_menu_items(state); break;
        case 2: items = session::input_menu_items(state); break;
        case 3: {
          std::vector<std::string> accounts;
          {
            // The list is copied under the lock, and the menu is built from the copy after the
            // lock is released.
            std::lock_guard lock(s.accounts.lock);
            accounts = s.accounts.value;
          }
          items = computer_menu_items(accounts);
          break;
        }
        // The clipboard is read here, on the click, and not in each frame.
        case 4: items = session::files_menu_items(clipboard_file_count(in.window)); break;
        default: items = session::more_menu_items(state); break;
      }
      b.menu = menu_at(b, std::move(items), bx, window_w);
    }
    bx += m.width + button_gap;
  }
  // Replaces the gap after the last menu with the wider one. From x = 12 the loop ends at 493, so
  // the toggles start at 503, 539 and 575.
  float tx = bx - button_gap + toggle_gap;
  // Loaded once, so highlight, glyph and tooltip agree within the frame.
  const bool sound = s.sound_on.load();
  if (toggle_button(ui, "r.sound", {tx, y, toggle_size, toggle_size}, sound, sound ? "\xEE\x9D\xA7" : "\xEE\x9D\x8F",
                    sound ? "Izklopi zvok" : "Vklopi zvok"))
    toggle_sound(ui, s);
  tx += toggle_step;
  if (toggle_button(ui, "r.chat", {tx, y, toggle_size, toggle_size}, b.panes.chat_open, "\xEE\xA2\xBD",
                    b.panes.chat_open ? "Zapri klepet" : "Odpri klepet"))
    toggle_chat_pane(b.panes, ui);
  tx += toggle_step;
  const bool full = b.full_screen.has_value();
  if (toggle_button(ui, "r.full", {tx, y, toggle_size, toggle_size}, full, full ? "\xEE\x9C\xBF" : "\xEE\x9D\x80",
                    full ? "Zapusti celozaslonski prikaz (F11)" : "Celozaslonski prikaz (F11)")) {
    // Only noted here: the switch changes the window's size, so draw_bars makes it at the start of
    // the next frame, before anything is drawn.
    b.toggle_full_screen_next = true;
    b.spanning = false;
  }
  const float after_toggles = tx + toggle_size;
  const float end_w = gfx::measure_text_width(r, "Prekini", row_label) + 19;
  const float handoff_w = gfx::measure_text_width(r, "Predaj upravljanje", row_label) + 19;
  // Decided anew in each frame from the measured labels. The menus above were handled before this,
  // so a menu opened in this frame uses the previous frame's answer.
  b.handoff_in_menu = !session::handoff_fits(limit - after_toggles, handoff_w, end_w);
  if (!b.handoff_in_menu &&
      kit::styled_button(ui, "r.handoff", {after_toggles + 10, y, handoff_w, 32}, "Predaj upravljanje",
                         kit::ButtonStyle::Normal, row_label, true))
    (void)run_bars_command(b, ui, session::command::handoff, in);
  const float end_x = limit - end_w;
  if (windowed) {
    const gfx::Rect fold{end_x - 8 - 34, y, 34, 32};
    // The two buttons share one id and place, and the folded check comes first, so a single click
    // can't fold and unfold in the same frame.
    if (!b.folded && kit::icon_button_with_tooltip(ui, "r.fold", fold, "\xEE\x9C\x8E", "Skrij orodja")) {
      b.folded = true;
      kit::toast(ui, kit::ToastKind::Info, "Orodja se pokažejo, ko premaknete kazalec na vrh okna.");
    } else if (b.folded && kit::icon_button_with_tooltip(ui, "r.fold", fold, "\xEE\x9C\x8D", "Prikaži orodja")) {
      b.folded = false;
    }
  }
  // Drawn whatever space is left, so the session can be ended from the row at any width.
  return kit::styled_button(ui, "r.end", {end_x, y, end_w, 32}, "Prekini", kit::ButtonStyle::Danger, row_label, true);
}

bool draw_band(BarsState& b, kit::Ui& ui, const BarsInput& in, float width) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& pal = ui.palette;
  gfx::fill_rect(r, {0, toolbar_top, width, toolbar_h}, pal.bg2);
  gfx::fill_rect(r, {0, toolbar_top, width, 1}, pal.border);
  gfx::fill_rect(r, {0, toolbar_top + toolbar_h - 1, width, 1}, pal.border);
  // The panel behind the six menus, starting 4 left of the row's x.
  gfx::fill_rounded_rect(r, {8, 44, 487, 36}, 12, pal.surface);
  return draw_row(b, ui, in, 12, row_y, width - 12, width);
}

// The bar slides in from above when the pointer touches the top edge.
bool draw_floating_bar(BarsState& b, kit::Ui& ui, const BarsInput& in, float width) {
  const float py = ui.input.pointer_y;
  // Two zones keep the bar from flickering: touching the top 3 DIPs brings it in, and it stays
  // until the pointer goes below 76, 20 under the bar's lower edge. A negative position counts for
  // neither.
  const bool near_edge = py >= 0 && py <= 3, near_bar = py >= 0 && py <= 76;
  // An open menu holds the bar, since its items reach below the zone that would keep it shown.
  b.floating_shown = near_edge || (b.floating_shown && near_bar) || b.menu.has_value();
  const float a = kit::animate(ui, floating_key, b.floating_shown, 170);
  // Once it has slid out, nothing is drawn and no button can be clicked. While it is still moving,
  // the buttons work.
  if (a <= 0.001f) return false;
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& pal = ui.palette;
  // At a = 0 the top is -64, so the 48-high bar lies wholly above the window; at 0.5 it is -28 and
  // at 1 it rests at 8.
  const float bar_w = session::floating_bar_width(width), bar_x = (width - bar_w) / 2, top = (1 - a) * -72 + 8;
  const gfx::Rect bar{bar_x, top, bar_w, floating_h};
  gfx::draw_shadow(r, bar, 18, 30, 10, a * pal.shadow_alpha);
  gfx::fill_rounded_rect(r, bar, 18, (pal.surface & 0x00FFFFFF) | 0xF7000000);
  gfx::stroke_rounded_rect(r, {bar_x + 0.5f, top + 0.5f, bar_w - 1, floating_h - 1}, 17.5f, pal.border);
  const float y = top + 8;
  float x = bar_x + 14;
  SessionShared& s = *in.session;
  // A narrow window drops the glyph, name and pill, and the menus start at the bar's left padding
  // instead.
  if (session::floating_bar_shows_name(width)) {
    gfx::draw_text(r, monitor_glyph, {x, y + 4, 24, 24}, {18, 400, 2}, pal.text, gfx::align_center);
    x = draw_name_and_pill(ui, s, in.start.device_name, x + 32, y, 32, 180) + 10;
    gfx::fill_rect(r, {x, y + 6, 1, 20}, pal.border);
    x += 11;
  }
  const float close_x = bar_x + bar_w - 14 - 34, minimise_x = close_x - 36;
  gfx::fill_rect(r, {minimise_x - 10, y + 6, 1, 20}, pal.border);
  if (kit::icon_button_with_tooltip(ui, "r.caption.2", {minimise_x, y, 34, 32}, minimise_glyph, "Minimiziraj"))
    ShowWindow(in.window, SW_MINIMIZE);
  bool close = kit::icon_button_with_tooltip(ui, "r.caption.0", {close_x, y, 34, 32}, close_glyph, "Zapri sejo");
  gfx::fill_rounded_rect(r, {x - 4, y + 2 - 4, 487, 36}, 12, pal.surface_raised);
  // The limit leaves 8 before the divider, which stands 10 left of the minimise button. The |=
  // doesn't short-circuit, so the row is drawn even after a click on close.
  close |= draw_row(b, ui, in, x, y, minimise_x - 18, width);
  return close;
}

void run_pending_dialog(BarsState& b, kit::Ui& ui, const BarsInput& in) {
  if (!b.dialog) return;
  const kit::DialogOutcome outcome = kit::run_modal_dialog(ui, b.dialog->dialog);
  if (outcome == kit::dialog_open) return;
  // Taken out and cleared before the confirmation runs, so a follow-up dialog opened by the
  // handler isn't wiped afterwards.
  PendingDialog done = std::move(*b.dialog);
  b.dialog.reset();
  if (outcome != kit::dialog_confirmed) return;
  // Purposes 10 to 13 are the computer commands, which need only the session; the others also get
  // the window's state.
  if (done.purpose >= 10 && done.purpose <= 13) confirm_computer_command(*in.session, done.purpose);
  else confirm_session_dialog(b, ui, in, done);
}

}  // namespace

// A filled save means full screen, so it decides the direction: leaving restores the style and
// placement and empties it, entering fills it.
void toggle_full_screen(HWND window, std::optional<FullScreenSave>& saved) {
  if (saved) {
    SetWindowLongPtrW(window, GWL_STYLE, saved->style);
    SetWindowPlacement(window, &saved->placement);
    // Windows keeps using the old frame after a style change until SWP_FRAMECHANGED is sent; the
    // other flags leave position, size and order alone.
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    saved.reset();
    return;
  }
  FullScreenSave save;
  // GetWindowPlacement requires the length to be set beforehand.
  save.placement.length = sizeof save.placement;
  GetWindowPlacement(window, &save.placement);
  save.style = GetWindowLongPtrW(window, GWL_STYLE);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  // Returns before the save is stored or the style touched, so a failure leaves the window as it
  // was and the state still says windowed.
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) return;
  saved = save;
  SetWindowLongPtrW(window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
  // The whole monitor and not its work area, so the taskbar is covered too.
  const RECT& m = info.rcMonitor;
  SetWindowPos(window, nullptr, m.left, m.top, m.right - m.left, m.bottom - m.top, SWP_NOZORDER | SWP_FRAMECHANGED);
}

// Expects a normal window: it saves whatever style and placement it finds, and toggle_full_screen
// later goes back to exactly those.
void span_all_monitors(HWND window, std::optional<FullScreenSave>& saved) {
  FullScreenSave save;
  save.placement.length = sizeof save.placement;
  GetWindowPlacement(window, &save.placement);
  save.style = GetWindowLongPtrW(window, GWL_STYLE);
  saved = save;
  SetWindowLongPtrW(window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
  // The origin of the virtual screen can be negative, when a monitor lies left of or above the
  // primary one.
  SetWindowPos(window, nullptr, GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
               GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN),
               SWP_NOZORDER | SWP_FRAMECHANGED);
}

void tell_full_screen(kit::Ui& ui) {
  kit::toast(ui, kit::ToastKind::Info, "Celozaslonski prikaz: orodja so na zgornjem robu zaslona (izhod: F11).");
}

bool band_pinned(const BarsState& b) { return !b.full_screen && !b.folded; }

bool toolbar_shown(const BarsState& b, const kit::Ui& ui) {
  // An open menu counts as shown in either mode, as it hangs from a toolbar button. In full screen
  // the answer is what draw_floating_bar last decided.
  if (b.menu) return true;
  if (b.full_screen) return b.floating_shown;
  // A folded band appears while the pointer is within the caption or the band, 40 + 44 = 84 from
  // the top.
  return !b.folded || (ui.input.pointer_y >= 0 && ui.input.pointer_y < 84);
}

// Tells how many pixel rows at the top are fully covered by the bars. The floating bar covers no
// full row, so full screen gives 0.
std::uint32_t opaque_top_rows(const BarsState& b, const kit::Ui& ui) {
  // Entering full screen this frame leaves the caption out.
  if (b.full_screen || b.toggle_full_screen_next) return 0;
  // Either colour being translucent lets the picture show through, so no row counts as covered.
  if ((ui.palette.bg >> 24) != 0xFF || (ui.palette.bg2 >> 24) != 0xFF) return 0;
  // A folded band that is shown only for the pointer isn't counted, just the caption.
  const float dips = band_pinned(b) ? toolbar_top + toolbar_h : caption_h;
  // Rounded down so that a partly covered row is left out: at 110 dpi, 84 DIPs are 96.25 pixels
  // and give 96.
  return static_cast<std::uint32_t>(std::floor(dips * ui.renderer.dpi / 96.0f));
}

bool draw_bars(BarsState& b, kit::Ui& ui, const BarsInput& in) {
  const float width = kit::window_width_dips(ui);
  if (b.toggle_full_screen_next) {
    b.toggle_full_screen_next = false;
    const bool entering = !b.full_screen;
    toggle_full_screen(in.window, b.full_screen);
    // The save is still empty if entering failed, and then no message about full screen appears.
    if (entering && b.full_screen) tell_full_screen(ui);
  }
  poll_collaborators(b, in);
  bool close = false;
  if (!b.full_screen) {
    // One cached bitmap while they look the same: most frames change only
    // the picture under them, and Wine's Direct2D pays for every call.
    gfx::begin_block(ui.renderer, {0, 0, width, kit::window_height_dips(ui)});
    close |= draw_caption(ui, *in.session, in, width);
    if (toolbar_shown(b, ui)) close |= draw_band(b, ui, in, width);
    gfx::end_row(ui.renderer);
  } else {
    close |= draw_floating_bar(b, ui, in, width);
  }
  // Handled after the bars, so the menu lies over them and one opened by a click above shows in
  // the same frame. The dialog comes last and covers both; a result of 0 means nothing was chosen.
  if (const std::uint32_t chosen = kit::popup_menu(ui, b.menu)) (void)run_bars_command(b, ui, chosen, in);
  run_pending_dialog(b, ui, in);
  return close;
}

void draw_waiting_card(kit::Ui& ui, SessionShared& s, float inset, double seconds, bool animations) {
  const float w = kit::window_width_dips(ui), h = kit::window_height_dips(ui);
  // Centred in the space below the inset: with a height of 700 and an inset of 84 the card starts
  // at 342, its middle at 392. It never starts above 84, the band's lower edge.
  const gfx::Rect card{(w - 420) / 2, std::max((h - 100 + inset) / 2, 84.0f), 420, 100};
  kit::panel(ui, card, 14);
  gfx::draw_text(ui.renderer, "Pripravljam oddaljeni zaslon", {card.x, card.y + 17, card.w, 27}, {15, 600, 0},
                 ui.palette.text, gfx::align_center);
  gfx::draw_text(ui.renderer, get_text(s.progress_text) + " (" + std::to_string(static_cast<long long>(seconds)) + " s)",
                 {card.x, card.y + 43, card.w, 24}, {13, 400, 0}, ui.palette.text_muted, gfx::align_center);
  // The block sweeps across the track in 1.3 s and back.
  const double r = animations ? std::fmod(seconds / 1.3, 2.0) : 0.5;
  gfx::fill_rounded_rect(ui.renderer, {card.x + 110, card.y + 77, 200, 4}, 2, ui.palette.surface_raised);
  // The block is 70 wide on a track of 200, which leaves 130 to travel. At 1.95 s, r is 1.5 and
  // min(1.5, 0.5) puts it 65 along, on its way back; without animations it rests at that middle
  // place.
  gfx::fill_rounded_rect(ui.renderer, {card.x + 110 + 130 * static_cast<float>(std::min(r, 2 - r)), card.y + 77, 70, 4}, 2,
                         ui.palette.accent);
}

}  // namespace vv::remote
