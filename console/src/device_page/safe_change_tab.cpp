// "Varna sprememba": the machine's frame (safe_change/safe_machine.h), then
// the editors, the time chips, the arm button, the open guard's card with its
// countdown, the path line and the output panel.
//
// Sections: layout; the card; the tab.
#include <algorithm>
#include <string>

#include "base/random.h"
#include "device_page/device_tabs.h"
#include "gfx/renderer.h"
#include "gfx/text.h"
#include "kit/widget_draw.h"
#include "kit/widgets.h"
#include "present/white_space.h"
#include "records/user.h"
#include "safe_change/guard_scripts.h"
#include "safe_change/safe_workers.h"

namespace vv::device_page {
namespace {

using safe_change::SafeChangeState;

// ---- layout ----
constexpr float chips_row = 202;   // below the editors
// Lets the user enter a change and its rollback, pick a time for confirming, arm a guard and then
// keep or roll back the change. Each frame first advances the state through run_frame, so
// everything below draws the updated state. The buttons pass the same state and workers object to
// the press functions, which do the actual work. A running script disables most controls, and
// missing permission those that act on the device. The vertical offsets build on each other:
// editors, chips, then either the status button or the guard's card, whose bottom sets where the
// output panel begins.
constexpr float below_chips = 250;  // the status button or the guard's card
// The last of five chips starts at 150 + 72 * 4 = 438 and ends at 504, so 510 leaves a gap of 6.
// The 5 has to match the number of entries in minute_choices, as the loop draws one chip for each.
constexpr float chips_end = 150 + 72 * 5;  // right of the last chip, and a gap
constexpr gfx::TextStyle small_muted{12, 400, 0};
constexpr gfx::TextStyle button_text{13, 600, 0};
constexpr gfx::TextStyle chip_text{12.5f, 600, 0};
constexpr gfx::TextStyle line_text{12.5f, 400, 0};
constexpr const char* description =
    "Sprememba, ki lahko prekine povezavo (naslov IP, požarni zid, VPN, usmerjanje): najprej se na računalniku "
    "stranke nastavi varovalka, ki po izbranem času sama zažene vaš postopek povrnitve, nato se izvede sprememba. Če "
    "povezava ostane, spremembo potrdite; če ne, se računalnik povrne sam, tudi po ponovnem zagonu. Vsak korak se "
    "zapiše v revizijski dnevnik.";

std::uint32_t level_colour(const kit::Palette& p, checks::FindingLevel level) {
  if (level == checks::FindingLevel::Napaka) return p.danger;
  if (level == checks::FindingLevel::Opoz) return p.warning;
  // Every level other than the two above takes the success colour, including one added later.
  return p.success;
}

// ---- the card ----

// The open guard: countdown, whether the device answers, label, the three
// buttons; then the path line. Returns the output panel's top.
float draw_guard_card(TabFrame& t, SafeChangeState& s, safe_change::Workers& w, float r, bool can_act) {
  kit::Ui& ui = t.f.ui;
  const kit::Palette& p = ui.palette;
  const float x = t.body.x, w_ = t.body.w, right = x + w_ - 24;
  kit::panel(ui, {x + 24, r, w_ - 48, 84}, 14);
  const std::optional<std::int64_t> remaining = safe_change::remaining_seconds(s, t.now);
  // Only a known remaining time of zero counts as expired; an unknown one keeps the normal colour.
  const bool expired = remaining && *remaining == 0;
  gfx::draw_text(ui.renderer, safe_change::countdown_text(s, t.now), {x + 42, r + 10, w_ - 388, 28}, {20, 600, 0},
                 expired ? p.warning : p.accent_text, gfx::align_left);
  const std::uint32_t dot = s.device_answers == safe_change::Reachability::NotAnswering ? p.warning
                            : s.device_answers == safe_change::Reachability::Answering  ? p.success
                                                                                         : p.text_muted;
  gfx::fill_ellipse(ui.renderer, x + 48, r + 55, 5, 5, dot);
  gfx::draw_text(ui.renderer, safe_change::answers_text(s.device_answers), {x + 60, r + 46, w_ - 408, 18}, line_text,
                 dot, gfx::align_left);
  // The label is read from its optional without a test, so this card may be drawn only while a
  // guard is open; the caller checks that.
  gfx::draw_text(ui.renderer, "oznaka " + *s.guard_label, {x + 42, r + 64, 200, 14}, {10.5f, 400, 0}, p.text_muted,
                 gfx::align_left);
  // A failed path check does not block confirming; it renames the button and gives it the danger
  // look.
  const bool path_failed = s.path_result && s.path_result->level == checks::FindingLevel::Napaka;
  if (kit::styled_button(ui, "safe.confirm", {right - 138, r + 24, 120, 36},
                         path_failed ? "Potrdi kljub napaki" : "Potrdi: obdrži",
                         path_failed ? kit::ButtonStyle::Danger : kit::ButtonStyle::Primary, button_text, can_act))
    safe_change::press_keep(s, w);
  // The buttons are placed from the right edge: 18 free, then widths of 120, 120 and 160 with gaps
  // of 8, which gives the offsets 138, 266 and 434.
  if (kit::styled_button(ui, "safe.now", {right - 266, r + 24, 120, 36}, "Povrni zdaj", kit::ButtonStyle::Normal,
                         button_text, can_act))
    safe_change::press_roll_back_now(s, w);
  if (kit::styled_button(ui, "safe.state", {right - 434, r + 24, 160, 36}, "Preveri stanje", kit::ButtonStyle::Normal,
                         button_text, can_act))
    safe_change::press_status(s, w);

  std::uint32_t colour = p.text_muted;
  // While a new check runs the line stays muted, so the colour of the old result is not taken for
  // the new one.
  if (!s.path_reply.busy() && s.path_result) colour = level_colour(p, s.path_result->level);
  // Cuts off text that wraps beyond 34 in height, and ends 10 before the button on its right.
  kit::push_clip(ui.renderer, {x + 24, r + 92, w_ - 218, 34});
  gfx::draw_paragraph(ui.renderer, safe_change::path_line_text(s), x + 24, r + 92, w_ - 218, line_text, colour, 0);
  kit::pop_clip(ui.renderer);
  const bool may_path = can_act && !s.path_reply.busy();
  if (kit::styled_button(ui, "safe.path", {right - 160, r + 88, 160, 30}, "Preveri pot znova",
                         kit::ButtonStyle::Normal, {12, 600, 0}, may_path))
    safe_change::press_path_again(s);
  // The clipped path line ends at r + 126, so the output panel starts 6 below it.
  return r + 132;
}

}  // namespace

// ---- the tab ----

void draw_safe_change_tab(TabFrame& t, SafeChangeState& s) {
  kit::Ui& ui = t.f.ui;
  const kit::Palette& p = ui.palette;
  // Made anew in each frame; a failure to start work gathers in it and is shown at the end of the
  // same frame.
  safe_change::DeviceWorkers w(t.f.client, t.device_id, ui.renderer.window);
  if (safe_change::run_frame(s, w, t.now, t.f.client ? t.f.client->base : std::string())) ui.repaint = true;

  const bool permitted = records::has_permission(t.f.user, "devices.script");
  const bool running = safe_change::script_running(s);
  const bool open = safe_change::guard_open(s);
  // Taken once, after run_frame, so all buttons of the guard's card are judged by the same state.
  const bool can_act = permitted && !running;
  const float x = t.body.x, y = t.body.y, w_ = t.body.w, b = t.body.y + t.body.h, right = x + w_ - 24;
  // 60 is a margin of 24 on both sides and 12 between the editors. A body 1060 wide gives two of
  // 500, the second starting at 536.
  const float c = (w_ - 60) / 2;

  // The description is cut at 40 so that it cannot run into the editor labels, which start at 52.
  kit::push_clip(ui.renderer, {x + 24, y, w_ - 48, 40});
  gfx::draw_paragraph(ui.renderer, description, x + 24, y, w_ - 48, small_muted, p.text_muted, 0);
  kit::pop_clip(ui.renderer);
  gfx::draw_text(ui.renderer, "SPREMEMBA (PowerShell ali ::cmd)", {x + 24, y + 52, c, 16}, {11, 400, 0}, p.text_muted,
                 gfx::align_left);
  gfx::draw_text(ui.renderer, "POVRNITEV (zažene se sama, če ne potrdite)", {x + 36 + c, y + 52, c, 16}, {11, 400, 0},
                 p.text_muted, gfx::align_left);
  kit::text_area(ui, "safe.change", {x + 24, y + 72, c, 120}, s.change_script);
  kit::text_area(ui, "safe.rollback", {x + 36 + c, y + 72, c, 120}, s.rollback_script);

  gfx::draw_text(ui.renderer, "Čas za potrditev:", {x + 24, y + 211, 130, 18}, small_muted, p.text_muted,
                 gfx::align_left);
  // The time can be changed only before arming: an open guard or a running script locks the
  // choice.
  const bool chips_usable = !running && !open;
  for (std::size_t i = 0; i < std::size(safe_change::minute_choices); ++i) {
    const std::uint32_t m = safe_change::minute_choices[i];
    const std::string id = "safe.m" + std::to_string(m);
    if (kit::styled_button(ui, id, {x + 150 + 72.0f * static_cast<float>(i), y + chips_row, 66, 36},
                           std::to_string(m) + " min",
                           s.confirm_minutes == m ? kit::ButtonStyle::Primary : kit::ButtonStyle::Normal, chip_text,
                           chips_usable))
      s.confirm_minutes = m;
  }
  // Both scripts must hold more than white space, so a change cannot be armed without a rollback.
  const bool may_arm = !running && !open && permitted && !present::trim_white(s.change_script).empty() &&
                       !present::trim_white(s.rollback_script).empty();
  // In a narrow body the button gives way to the chips rather than covering them.
  const float arm_x = std::max(right - 280, x + chips_end);
  // In a body 700 wide starting at 0, right is 676; 396 would lie over the chips, so the button
  // starts at 510 and is 166 wide.
  if (kit::icon_text_button(ui, "safe.arm", {arm_x, y + chips_row, std::max(right - arm_x, 160.0f), 36},
                            "\xEE\x9C\xAE" /* U+E72E */,
                            running && s.safe_phase == safe_change::SafePhase::Arming ? "Nastavljam …"
                                                                                      : "Nastavi varovalko in izvedi",
                            kit::ButtonStyle::Primary, button_text, may_arm))
    safe_change::press_arm(s, w, t.now, safe_change::guard_id());

  const float r = y + below_chips;
  float panel_top = r + 44;
  // Asked again instead of using the earlier value, so a change of state made by press_arm above
  // already decides which part is drawn.
  if (safe_change::guard_open(s)) {
    panel_top = draw_guard_card(t, s, w, r, can_act);
  } else if (permitted) {
    // Shares its id with a button of the guard's card; the two stand in separate branches, so only
    // one of them is drawn in a frame.
    if (kit::styled_button(ui, "safe.state", {x + 24, r, 200, 32}, "Poglej odprte varovalke", kit::ButtonStyle::Normal,
                           chip_text, !running))
      safe_change::press_status(s, w);
  } else {
    gfx::draw_text(ui.renderer, "Za to potrebujete pravico za zagon skript.", {x + 24, r + 6, w_ - 48, 18}, line_text,
                   p.warning, gfx::align_left);
  }

  // Reaches to 12 above the body's bottom but is never less than 60 high.
  const gfx::Rect panel{x + 24, panel_top, right - (x + 24), std::max(b - panel_top - 12, 60.0f)};
  kit::panel(ui, panel, 14);
  kit::push_clip(ui.renderer, panel);
  gfx::draw_paragraph(ui.renderer, s.safe_output, panel.x + 14, panel.y + 12, panel.w - 28, {12.5f, 400, 3}, p.text, 0);
  kit::pop_clip(ui.renderer);
  // Comes last, so that it also covers failures from the presses handled above.
  if (!w.start_failure.empty()) kit::toast(ui, kit::ToastKind::Error, w.start_failure);
}

}  // namespace vv::device_page
