/*
 * Applies the queued hub events to the shell's state on the main window's side. realtime_step
 * takes the whole queue, lets apply_realtime_event act on each event, and only then decides on the
 * list reload and the new-computer question, so flags set by this frame's events already count.
 * Most events just set flags or fill lists. Questions to the technician depend on the dialog slot:
 * join requests may wait in its queue, while a new-computer decision is kept in the state until
 * the slot is free.
 */
#include "shell/realtime_step.h"

#include <algorithm>
#include <string>
#include <variant>

#include "kit/toasts.h"
#include "log/log.h"
#include "fleet/device_decision.h"
#include "pages/dialog_flow.h"

namespace vv::shell {
namespace {

// The reference points into `event` or to a static null, so it must not be kept longer than the
// event.
const nlohmann::json& payload_of(const nlohmann::json& event) {
  static const nlohmann::json none;
  if (!event.is_object()) return none;
  auto it = event.find("payload");
  return it == event.end() ? none : *it;
}

// Idle means nothing on screen and nothing waiting, so a new question cannot overtake a queued
// one.
bool slot_idle(const pages::DialogQueue& d) { return pages::is_idle(d.current) && d.waiting.empty(); }

// A request on screen or waiting is not asked again: the hub may repeat one.
bool join_question_asked(const pages::DialogQueue& d, const std::string& request_id) {
  const auto same = [&](const pages::DialogState& st) {
    const auto* join = std::get_if<pages::dialog::JoinAnswer>(&st);
    return join && join->request_id == request_id;
  };
  return same(d.current) || std::any_of(d.waiting.begin(), d.waiting.end(), same);
}

// Null without a signed-in user or id; read_realtime_event then marks no join request as meant for
// this user.
nlohmann::json user_id(const ShellState& s) {
  if (!s.user.is_object()) return nullptr;
  auto it = s.user.find("id");
  return it == s.user.end() ? nlohmann::json(nullptr) : *it;
}

}  // namespace

void apply_metrics(LiveMetrics& target, const RealtimeEvent& event, const nlohmann::json& payload) {
  if (!target.samples || !metrics_for_device(event, target.device_id)) return;
  auto& history = *target.samples;
  // Leaves 119 samples so that the append makes 120. A history of 120 loses one, and one of 130
  // loses eleven.
  if (history.size() >= max_live_samples) history.erase(history.begin(), history.end() - (max_live_samples - 1));
  history.push_back(device::MetricSample{event.sample[0], event.sample[1], event.sample[2], event.sample[3]});
  if (target.latest) *target.latest = payload;
}

void apply_realtime_event(ShellState& s, kit::Ui& ui, const nlohmann::json& event, LiveMetrics& metrics,
                          Clock::time_point now) {
  const RealtimeEvent e = read_realtime_event(event, user_id(s));
  log::event("event " + e.name);
  switch (e.kind) {
    case EventKind::Metrics: apply_metrics(metrics, e, payload_of(event)); break;
    // Only a flag: a burst of such events ends in one fetch, spaced by take_list_reload.
    case EventKind::ListReload: s.device_list_refresh_due = true; break;
    case EventKind::Registered:
      // A new computer skips the 3 s spacing, since the back-dated stamp lets the check at the end
      // of this frame's step pass.
      reload_at_once(s.device_list_refresh_due, s.device_list_refreshed_at, now);
      if (!e.awaiting_approval) break;
      kit::toast(ui, kit::ToastKind::Info, awaiting_approval_toast(e));
      // With a dialog open or waiting, the toast is all that appears. The state holds a single
      // decision, so a later computer replaces one still pending.
      if (slot_idle(s.dialog)) s.new_device_decision = fleet::NewDeviceDecision{e.registered_id, e.label, false};
      break;
    case EventKind::Notification:
      // Newest first, so cutting the list to 500 drops the oldest. The unread counter is not cut
      // with it.
      s.notifications.insert(s.notifications.begin(), payload_of(event));
      if (s.notifications.size() > max_kept_notifications) s.notifications.resize(max_kept_notifications);
      ++s.unread_notifications;
      break;
    case EventKind::JoinRequested:
      if (!e.for_me || join_question_asked(s.dialog, e.request_id)) break;
      // Waits for a busy slot instead of throwing away what the technician is doing.
      pages::offer_outside_question(s.dialog,
                                    pages::dialog::JoinAnswer{e.request_id, kit::dialog_confirm("Zahteva za dostop",
                                                                                                join_question_text(e),
                                                                                                "Dovoli", false)},
                                    max_waiting_join_questions);
      break;
    case EventKind::InstallationRequested:
      s.installations_reload_due = true;
      kit::toast(ui, kit::ToastKind::Info, "Nova zahteva za namestitev. Odprite Namestitve.");
      break;
    case EventKind::InstallationChanged: s.installations_reload_due = true; break;
    case EventKind::Other: break;
  }
}

void realtime_step(ShellState& s, kit::Ui& ui, LiveMetrics metrics, Clock::time_point now) {
  for (const auto& event : take_events(*s.realtime)) apply_realtime_event(s, ui, event, metrics, now);
  // Runs after the events, so a reload they asked for can start in this same frame.
  if (take_list_reload(s.device_list_refresh_due, s.device_list_refreshed_at, now)) fleet::mark_device_list_stale(s.device_list);
  // The question holds the frame while it is open: it waits until the list's reload is under way.
  const bool reload_waits = s.device_list.reload_after_reply || (!s.device_list.loaded && !s.device_list.list_reply.busy());
  // Asks for another frame, since the pending question has to be looked at again even if no
  // further event wakes the window.
  if (s.new_device_decision && reload_waits) ui.repaint = true;
  if (s.new_device_decision && slot_idle(s.dialog) && !reload_waits) {
    s.dialog.current = fleet::decision_dialog(s.client, *s.new_device_decision);
    // The dialog is built from the decision first; clearing it afterwards keeps the question from
    // being opened again next frame.
    s.new_device_decision.reset();
    ui.repaint = true;
  }
}

}  // namespace vv::shell
