/*
 * Draws the list of check plans, one card each, and starts the plan whose button is pressed. Each
 * frame first takes a finished load into s.plans, then starts a load if one is due, then draws the
 * built-in plans followed by the file's. Progress is not stored anywhere: plan_progress counts it
 * anew from the shared results in s.runs, which single checks and other plans fill too. A press is
 * only noted while the cards are drawn and acted on after the last one.
 */
#include "checks/plans_view.h"

#include "checks/tool_list.h"
#include "gfx/renderer.h"
#include "gfx/text.h"
#include "kit/toasts.h"
#include "kit/widgets.h"

namespace vv::checks {
namespace {

const gfx::TextStyle title_style{17, 600, 0};
const gfx::TextStyle text_style{12, 400, 0};
const gfx::TextStyle name_style{12.5f, 600, 0};
const gfx::TextStyle button_style{12, 600, 0};
constexpr float card_height = 68, card_step = 76;

std::string plan_titles(const CheckPlan& plan) {
  std::string out;
  for (const std::size_t i : plan.checks) {
    // An index outside the catalogue has no title and is left out.
    if (i >= check_count) continue;
    if (!out.empty()) out += " · ";
    out += check_catalogue[i].title;
  }
  return out;
}

}  // namespace

PlanProgress plan_progress(const CheckPlan& plan, const CheckRuns& runs) {
  PlanProgress p;
  p.total = plan.checks.size();
  for (const std::size_t i : plan.checks) {
    if (i >= runs.results.size()) continue;
    // Any state but NotRun counts as done, so a failed check is in both counts: of four checks,
    // one answered, one failed and two not run give done 2, total 4, failed 1, shown as "2/4 ·
    // Neuspešno 1".
    if (runs.results[i].state != CheckState::NotRun) ++p.done;
    if (runs.results[i].state == CheckState::Failed) ++p.failed;
  }
  return p;
}

float draw_plans_view(kit::Ui& ui, ChecksTabState& s, const api::Client& client, const std::string& device_id,
                      HWND window, const ToolArea& area, bool may_run) {
  if (std::optional<PlansLoad> loaded = s.plans_loader.take()) s.plans = std::move(*loaded);
  const float x = area.x, y = area.y, w = area.width;
  const bool reload = kit::styled_button(ui, "chk.plan.reload", {x + w - 115, y, 115, 30}, "Osveži načrte",
                                         kit::ButtonStyle::Subtle, button_style, !s.plans_loader.busy());
  // A load that ended in an error fills s.plans as well, so after it only the button reads the
  // file again.
  if ((reload || !s.plans) && !s.plans_loader.busy())
    if (const Status started = start_load_plans(s.plans_loader, window); !started)
      kit::toast(ui, kit::ToastKind::Error, started.error().message);

  gfx::draw_text(ui.renderer, tool_list[plans_tool].title, {x, y, w - 130, 24}, title_style, ui.palette.text,
                 gfx::align_left);
  float top = y + 28;
  top += gfx::draw_paragraph(ui.renderer, "Izberite niz bralnih pregledov za ta računalnik.", x, top, w - 130,
                             text_style, ui.palette.text_muted, 0) + 6;
  if (s.plans && !s.plans->ok())
    top += gfx::draw_paragraph(ui.renderer, s.plans->error().message, x, top, w, text_style, ui.palette.warning, 0) + 6;
  top += 8;

  // Pointers suffice because s.plans is not replaced again in this frame, so those into it hold
  // until the run is started below.
  std::vector<const CheckPlan*> plans;
  for (const CheckPlan& p : builtin_presets()) plans.push_back(&p);
  if (s.plans && s.plans->ok())
    for (const CheckPlan& p : s.plans->value()) plans.push_back(&p);
  const bool running = check_running(s.runs);
  const CheckPlan* chosen = nullptr;
  for (std::size_t i = 0; i < plans.size(); ++i) {
    const CheckPlan& plan = *plans[i];
    // The step of 76 leaves a gap of 8 under a card of 68; the third card (i = 2) begins 152 below
    // top.
    const gfx::Rect card{x, top + card_step * static_cast<float>(i), w, card_height};
    gfx::fill_rounded_rect(ui.renderer, card, 10, ui.palette.surface_raised);
    gfx::draw_text(ui.renderer, plan.name, {card.x + 14, card.y + 8, card.w - 140, 22}, name_style, ui.palette.text,
                   gfx::align_left);
    // The position in the list keeps the button ids apart, even for plans of the same name.
    if (kit::styled_button(ui, "chk.plan.run." + std::to_string(i), {card.x + card.w - 114, card.y + 8, 102, 29},
                           "Zaženi načrt", kit::ButtonStyle::Primary, button_style, may_run && !running))
      chosen = &plan;
    const PlanProgress p = plan_progress(plan, s.runs);
    std::string progress = std::to_string(p.done) + "/" + std::to_string(p.total);
    if (p.failed > 0) progress += " · Neuspešno " + std::to_string(p.failed);
    gfx::draw_text(ui.renderer, plan_titles(plan), {card.x + 14, card.y + 38, card.w - 150, 20}, text_style,
                   ui.palette.text_muted, gfx::align_left);
    gfx::draw_text(ui.renderer, progress, {card.x + card.w - 140, card.y + 38, 128, 20}, text_style,
                   p.failed > 0 ? ui.palette.danger : ui.palette.text_muted, gfx::align_right);
  }
  const float bottom = top + card_step * static_cast<float>(plans.size());
  if (chosen) {
    // Must come before the loop, which indexes results and run_times up to check_count without
    // looking at their sizes.
    make_results_whole(s.runs);
    for (const std::size_t i : chosen->checks)
      if (i < check_count) {
        // The old outcomes of this plan's checks are dropped so that its progress starts afresh;
        // checks outside the plan keep theirs.
        s.runs.results[i] = CheckResult{};
        s.runs.run_times[i].clear();
      }
    run_checks(window, s.runs, client, device_id, chosen->checks);
  }
  return bottom - y;
}

}  // namespace vv::checks
