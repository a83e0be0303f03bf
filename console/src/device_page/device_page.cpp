// The device page's own tabs: the dispatch by caption with the view cache's
// refresh, the two small tabs "Meritve v živo" and "Ukaz", and the checks
// tab's state kept with the device's view-cache entry.
//
// Sections: live metrics; command; checks; dispatch; hooks.
#include "device_page/device_page.h"

#include <algorithm>

#include "checks/checks_tab.h"
#include "device/page_workers.h"
#include "device/tab_texts.h"
#include "device_page/device_tabs.h"
#include "device_tools/tool_host.h"
#include "gfx/text.h"
#include "kit/metric_chart.h"
#include "kit/widget_draw.h"
#include "kit/widgets.h"
#include "present/white_space.h"
#include "records/user.h"

namespace vv::device_page {
namespace {

using json = nlohmann::json;

const gfx::TextStyle hint_text{12, 400, 0};

}  // namespace

// ---- live metrics ----

void draw_live_metrics_tab(TabFrame& t) {
  kit::Ui& ui = t.f.ui;
  device::DevicePageState& s = t.s;
  if (device::metrics_due(s.metrics_requested_at, t.now)) {
    s.metrics_requested_at = t.now;
    // Nothing waits for the answer: the samples come as realtime events.
    (void)start_detached("", [client = t.f.client, id = t.device_id]() mutable {
      device::live_metrics_thread(std::move(client), std::move(id));
    });
  }
  const float left = t.body.x + content_inset, cw = t.body.w - 2 * content_inset, y = t.body.y;
  gfx::draw_text(ui.renderer, "Dokler je ta stran odprta, naprava poroča vsakih 5 sekund; sicer v nastavljenem intervalu.",
                 {left, y, cw, 18}, hint_text, ui.palette.text_muted, gfx::align_left);
  const float cwid = (cw - 12) / 2;
  const float ch = std::clamp((t.body.h - 54) / 2, 150.0f, 230.0f);
  std::vector<float> series[4];
  for (auto& v : series) v.reserve(s.metric_samples.size());
  for (const device::MetricSample& m : s.metric_samples) {
    series[0].push_back(m.cpu);
    series[1].push_back(m.ram);
    series[2].push_back(m.net_rx);
    series[3].push_back(m.gpu);
  }
  const json& latest = s.latest_metrics;
  kit::draw_metric_chart(ui, {left, y + 26, cwid, ch}, "Procesor", "", device::percent_value_text(latest, "cpu"),
                         series[0], true, "%");
  kit::draw_metric_chart(ui, {left + cwid + 12, y + 26, cwid, ch}, "Pomnilnik", "",
                         device::percent_value_text(latest, "ram"), series[1], true, "%");
  kit::draw_metric_chart(ui, {left, y + 38 + ch, cwid, ch}, "Omrežje noter", "", device::network_value_text(latest),
                         series[2], false, "KB/s");
  kit::draw_metric_chart(ui, {left + cwid + 12, y + 38 + ch, cwid, ch}, "Grafika", device::temperature_text(latest),
                         device::percent_value_text(latest, "gpu"), series[3], true, "%");
}

// ---- command ----

void draw_command_tab(TabFrame& t) {
  kit::Ui& ui = t.f.ui;
  device::DevicePageState& s = t.s;
  if (std::optional<api::ApiResult> reply = s.script_reply.take()) s.script_output = device::script_output_text(*reply);
  const float left = t.body.x + content_inset, cw = t.body.w - 2 * content_inset, y = t.body.y;
  gfx::draw_text(ui.renderer,
                 "PowerShell ali cmd skript se izvede na računalniku stranke, v imenu sistema. Vsak zagon se zapiše v "
                 "revizijski dnevnik.",
                 {left, y, cw, 18}, hint_text, ui.palette.text_muted, gfx::align_left);
  kit::text_area(ui, "dev.script", {left, y + 26, cw, 130}, s.script_text);
  const bool running = s.script_reply.busy();
  const bool may_run = !running && !present::trim_white(s.script_text).empty() &&
                       records::has_permission(t.f.user, "devices.script");
  if (kit::icon_text_button(ui, "dev.run", {left, y + 166, 120, 36}, "\xEE\x9D\xA8" /* U+E768 */,
                            running ? "Teče …" : "Zaženi", kit::ButtonStyle::Primary, {13, 600, 0}, may_run)) {
    s.script_output.clear();
    // Sent as typed: the agent runs exactly what the technician sees.
    start_into(t.f, s.script_reply, [client = t.f.client, id = t.device_id, script = s.script_text]() mutable {
      return device::run_script_thread(std::move(client), std::move(id), std::move(script));
    });
  }
  const float ph = std::max(t.body.h - 236, 60.0f);
  const gfx::Rect panel{left, y + 212, cw, ph};
  kit::panel(ui, panel, 14);
  kit::push_clip(ui.renderer, panel);
  gfx::draw_paragraph(ui.renderer, s.script_output, left + 14, y + 224, cw - 28, {12.5f, 400, 3}, ui.palette.text, 0);
  kit::pop_clip(ui.renderer);
}

// ---- checks ----

// The name the checks tab and its tools show: "name", else "hostname", else the id.
std::string device_label(const json* record, const std::string& device_id) {
  if (record && record->is_object())
    for (const char* key : {"name", "hostname"})
      if (const auto it = record->find(key); it != record->end() && it->is_string()) return it->get<std::string>();
  return device_id;
}

// The tab's state goes with the device's view-cache entry (the device module
// keeps it as an opaque pointer: it sits below the checks); the selection and
// scroll stay in the entry's own record, where the overview's reboot button
// points them at the first tool.
void draw_checks_page(TabFrame& t, const json* record) {
  if (!t.s.views) return;
  device::DeviceViewEntry& entry = device::find_or_create_view(*t.s.views, t.device_id, t.now);
  if (!entry.checks_tab) {
    auto fresh = std::make_shared<checks::ChecksTabState>();
    fresh->tools = device_tools::make_tool_host();
    entry.checks_tab = std::move(fresh);
  }
  auto& tab = *static_cast<checks::ChecksTabState*>(entry.checks_tab.get());
  tab.selection = entry.checks.selection;
  tab.detail_scroll = entry.checks.detail_scroll;
  checks::draw_checks_tab(t.f.ui, tab, t.f.client, t.device_id, device_label(record, t.device_id), t.body);
  entry.checks.selection = tab.selection;
  entry.checks.detail_scroll = tab.detail_scroll;
}

// ---- dispatch ----

void draw_device_page(pages::PageFrame& f, device::DevicePageState& s, safe_change::SafeChangeState& safe,
                      std::string_view caption, const gfx::Rect& body, const json* record) {
  if (!f.s.device_id) return;
  const auto now = std::chrono::steady_clock::now();
  if (s.views) device::find_or_create_view(*s.views, *f.s.device_id, now).last_tab = f.s.device_tab;
  TabFrame t{f, s, *f.s.device_id, body, now};
  if (caption == "Pregled") draw_overview_frame(t, record);
  else if (caption == "Meritve v živo") draw_live_metrics_tab(t);
  else if (caption == "Ukaz") draw_command_tab(t);
  else if (caption == "Datoteke") draw_files_tab(t);
  else if (caption == "Diagnostika") draw_diagnostics_tab(t);
  else if (caption == "Pregledi") draw_checks_page(t, record);
  else if (caption == "Varna sprememba") draw_safe_change_tab(t, safe);
}

// ---- hooks ----

pages::PageHooks device_page_hooks(device::DevicePageState& state, safe_change::SafeChangeState& safe) {
  pages::PageHooks hooks;
  hooks.own_device_tab = [&state, &safe](pages::PageFrame& f, std::string_view caption, const gfx::Rect& body,
                                         const json* record) { draw_device_page(f, state, safe, caption, body, record); };
  return hooks;
}

}  // namespace vv::device_page
