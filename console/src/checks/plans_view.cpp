#include "checks/plans_view.h"

#include <vector>

#include "checks/tool_list.h"
#include "gfx/renderer.h"
#include "gfx/text.h"
#include "kit/widgets.h"

namespace vv::checks {
namespace {

const gfx::TextStyle title_style{17, 600, 0};
const gfx::TextStyle text_style{12, 400, 0};
const gfx::TextStyle name_style{12.5f, 600, 0};
const gfx::TextStyle button_style{12.5f, 600, 0};
constexpr float card_height = 68, card_step = 76;

}  // namespace

PlanProgress plan_progress(const CheckRuns& runs, const CheckPlan& plan) {
  std::size_t done = 0, failed = 0;
  for (std::size_t index : plan.checks) {
    if (index >= runs.results.size()) continue;
    const CheckState state = runs.results[index].state;
    if (state != CheckState::NotRun) ++done;
    if (state == CheckState::Failed) ++failed;
  }
  PlanProgress p{std::to_string(done) + "/" + std::to_string(plan.checks.size()), failed > 0};
  if (p.failed) p.text += " \xC2\xB7 Neuspešno " + std::to_string(failed);
  return p;
}

void run_plan(HWND window, CheckRuns& runs, const api::Client& client, const std::string& device_id,
              const CheckPlan& plan) {
  make_results_whole(runs);
  for (std::size_t index : plan.checks) {
    if (index >= runs.results.size()) continue;
    runs.results[index] = CheckResult{};
    runs.run_times[index].clear();
  }
  run_checks(window, runs, client, device_id, plan.checks);
}

float draw_plans_view(kit::Ui& ui, ChecksTabState& s, const api::Client& client, const std::string& device_id,
                      HWND window, const ToolArea& area, bool may_run) {
  const float x = area.x, y = area.y, w = area.width;
  if (std::optional<PlansLoad> reply = s.plans_loader.take()) s.plans = std::move(*reply);
  const bool loading = s.plans_loader.busy();
  const bool clicked = kit::styled_button(ui, "chk.plan.reload", {x + w - 115, y, 115, 30}, "Osveži načrte",
                                          kit::ButtonStyle::Subtle, button_style, !loading);
  if ((clicked || !s.plans) && !loading) (void)start_load_plans(s.plans_loader, window);

  gfx::draw_text(ui.renderer, "Načrti pregledov", {x, y, w - 125, 24}, title_style, ui.palette.text, gfx::align_left);
  float top = y + 30;
  top += gfx::draw_paragraph(ui.renderer, "Izberite niz bralnih pregledov za ta računalnik.", x, top, w - 125,
                             text_style, ui.palette.text_muted, 0) + 6;
  if (s.plans && !s.plans->ok())
    top += gfx::draw_paragraph(ui.renderer, s.plans->error().message, x, top, w, text_style, ui.palette.warning, 0) + 6;
  top += 8;

  std::vector<const CheckPlan*> plans;
  for (const CheckPlan& p : builtin_presets()) plans.push_back(&p);
  if (s.plans && s.plans->ok())
    for (const CheckPlan& p : s.plans->value()) plans.push_back(&p);

  const bool running = check_running(s.runs);
  const CheckPlan* chosen = nullptr;
  for (std::size_t i = 0; i < plans.size(); ++i) {
    const CheckPlan& plan = *plans[i];
    const float cy = top + static_cast<float>(i) * card_step;
    gfx::fill_rounded_rect(ui.renderer, {x, cy, w, card_height}, 10, ui.palette.surface_raised);
    gfx::draw_text(ui.renderer, plan.name, {x + 14, cy + 10, w - 140, 20}, name_style, ui.palette.text,
                   gfx::align_left);
    if (kit::styled_button(ui, "chk.plan.run." + std::to_string(i), {x + w - 114, cy + 10, 102, 29}, "Zaženi načrt",
                           kit::ButtonStyle::Normal, button_style, may_run && !running))
      chosen = &plan;
    std::string titles;
    for (std::size_t index : plan.checks) {
      if (!titles.empty()) titles += " \xC2\xB7 ";
      titles += check_catalogue[index].title;
    }
    const PlanProgress progress = plan_progress(s.runs, plan);
    gfx::draw_text(ui.renderer, titles, {x + 14, cy + 40, w - 150, 20}, text_style, ui.palette.text_muted,
                   gfx::align_left);
    gfx::draw_text(ui.renderer, progress.text, {x + w - 134, cy + 40, 120, 20}, text_style,
                   progress.failed ? ui.palette.danger : ui.palette.text_muted, gfx::align_right);
  }
  top += static_cast<float>(plans.size()) * card_step;
  if (chosen) run_plan(window, s.runs, client, device_id, *chosen);
  return top - y;
}

}  // namespace vv::checks
