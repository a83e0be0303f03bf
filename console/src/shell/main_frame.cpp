// The main frame in its fixed order. Steps whose parts are not in this build
// yet (palette, saved views, notification panel, connect flow) have their
// place marked.
#include "shell/main_frame.h"

#include <utility>

#include "kit/toasts.h"
#include "kit/widget_id.h"
#include "kit/window.h"
#include "log/log.h"
#include "fleet/add_computer_flow.h"
#include "fleet/bulk_flow.h"
#include "fleet/connect_flow.h"
#include "pages/dialog_flow.h"
#include "shell/device_open.h"
#include "shell/frame_end.h"
#include "pages/nav_rules.h"
#include "shell/notifications_panel.h"
#include "shell/offer_dialog.h"
#include "shell/page_dispatch.h"
#include "shell/palette.h"
#include "shell/periphery_flows.h"
#include "shell/realtime_step.h"
#include "shell/reconnect_notice.h"
#include "shell/saved_views_panel.h"
#include "admin/tessol_page.h"
#include "pages/request_workers.h"
#include "network/page_workers.h"
#include "base/json_fields.h"
#include "shell/shortcuts.h"
#include "shell/sidebar.h"
#include "shell/test_runner.h"
#include "shell/title_bar.h"
#include "shell/update_prompt.h"
#include "present/value_text.h"

namespace vv::shell {
namespace {

// Counted from the last reply taken, while monitor_poll counts from the start of the last fetch.
constexpr auto receiver_poll = std::chrono::seconds(45);
constexpr auto monitor_poll = std::chrono::seconds(60);

void error_toast(kit::Ui& ui, const std::string& text) { kit::toast(ui, kit::ToastKind::Error, text); }

// Starts a reply-slot worker; a thread that cannot start is an error toast.
template <class F>
void start(kit::Ui& ui, Pending<api::ApiResult>& slot, HWND window, F work) {
  if (const Status started = start_request(slot, window, std::move(work)); !started) error_toast(ui, started.error().message);
}

// Step 1: the mirroring receiver's status, at the first frame and every 45 s.
void receiver_step(ShellState& s, kit::Ui& ui, Clock::time_point now) {
  RavikPanel& p = s.ravik_panel;
  ravik::take_start_outcome(p.receiver);
  if (std::optional<api::ApiResult> reply = p.status_reply.take()) {
    // Set for a failed reply as well, so an unreachable server is asked again only after the full
    // interval.
    p.last_status = now;
    // A good reply is judged by its body with status 0, a failed one by its error status with no
    // body. On a reset the pending start is dropped along with the receiver, before the new status
    // is applied below and may start it again.
    if (ravik::status_resets(reply->ok() ? &reply->value() : nullptr, reply->ok() ? 0 : reply->error().status)) {
      p.receiver.start.drop();
      ravik::drop_receiver(p.receiver);
    }
    // The receiver starts by itself once, at the first reply that offers a package.
    if (apply_receiver_status(p, *reply) && p.expected_sha256)
      ravik::start_receiver(p.receiver, s.window, s.client, {*p.expected_sha256, p.expected_size});
  }
  // The busy check keeps requests from overlapping. Without an earlier reply the first one goes
  // out at once.
  if (!p.status_reply.busy() && (!p.last_status || now - *p.last_status >= receiver_poll)) {
    start(ui, p.status_reply, s.window,
          [client = s.client]() mutable { return api::request(client, "GET", "/api/ravik/status"); });
  }
}

void hub_status_step(ShellState& s) {
  // Relaxed order is enough because the number stands alone: nothing else is read here on the
  // strength of it.
  const std::uint8_t status = s.realtime->status.load(std::memory_order_relaxed);
  if (status != s.shown_hub_status) {
    s.shown_hub_status = status;
    log::write(log::Level::Info, "realtime", "stanje povezave " + std::to_string(status));
  }
}

// Step 7: requests within 3 s of a reload wait and then cause one reload together.
void refresh_step(ShellState& s, Clock::time_point now) {
  if (take_list_reload(s.device_list_refresh_due, s.device_list_refreshed_at, now)) fleet::mark_device_list_stale(s.device_list);
}

void notifications_step(ShellState& s, kit::Ui& ui) {
  // The flag is set before the start, so the list is fetched once and not again on each frame;
  // clearing it asks for a new fetch.
  if (!s.notifications_reply.busy() && !s.notifications_requested) {
    s.notifications_requested = true;
    start(ui, s.notifications_reply, s.window,
          [client = s.client]() mutable { return pages::fetch_notifications_thread(std::move(client)); });
  }
  if (std::optional<api::ApiResult> reply = s.notifications_reply.take()) {
    // A failed reply, or one that is not an array, leaves the former list and unread count as they
    // were.
    if (*reply && reply->value().is_array()) {
      s.unread_notifications = count_unread(reply->value());
      s.notifications.assign(reply->value().begin(), reply->value().end());
    }
  }
}

// Step 14's fetches of "Pregled": the summary until one arrives, alerts and jobs once a minute.
void dashboard_step(ShellState& s, kit::Ui& ui, Clock::time_point now) {
  if (!s.dashboard && !s.dashboard_reply.busy())
    start(ui, s.dashboard_reply, s.window, [client = s.client]() mutable { return pages::fetch_dashboard_thread(std::move(client)); });
  if (std::optional<api::ApiResult> reply = s.dashboard_reply.take())
    if (*reply) s.dashboard = std::move(*reply).value();
  // Alerts and jobs are fetched as a pair, so both slots must be free before either is asked
  // again.
  if (!s.alerts_reply.busy() && !s.jobs_reply.busy() &&
      (!s.monitor_fetched_at || now - *s.monitor_fetched_at >= monitor_poll)) {
    // Set at the start and not at the reply, so a fetch that fails also waits a minute.
    s.monitor_fetched_at = now;
    start(ui, s.alerts_reply, s.window, [client = s.client]() mutable { return pages::fetch_alerts_thread(std::move(client)); });
    start(ui, s.jobs_reply, s.window,
          [client = s.client]() mutable { return pages::fetch_management_jobs_thread(std::move(client)); });
  }
  // Only a successful reply replaces the rows; after a failure the page goes on showing the former
  // ones. The same holds for the jobs below.
  if (std::optional<api::ApiResult> reply = s.alerts_reply.take())
    if (*reply) s.alerts = present::reply_rows(reply->value());
  if (std::optional<api::ApiResult> reply = s.jobs_reply.take())
    if (*reply) s.jobs = present::reply_rows(reply->value());
}

// Step 16: the column widths follow the table; the file is written once the button is up.
void settings_step(ShellState& s, const kit::Ui& ui) {
  const auto& widths = s.device_list.table_state.user_widths;
  if (widths != s.user_settings->device_columns) {
    s.user_settings->device_columns.assign(widths.begin(), widths.end());
    s.settings_dirty = true;
  }
  // Dragging a column edge changes the widths on many frames. The flag carries the change over to
  // the first frame with the button up, so one drag costs one write.
  if (s.settings_dirty && !ui.input.down) {
    settings::save_ignoring_error(*s.user_settings);
    s.settings_dirty = false;
  }
}

// The manual update check is a page action whose reply the shell reads: the
// offer of a newer version, or the message that this one is the newest.
std::optional<pages::DialogState> update_check_reply(const api::Client& client, const pages::ActionCall& action,
                                                     const nlohmann::json& reply) {
  // The action is recognised by its caption alone, so a changed caption in the action table must
  // be changed here too.
  if (action.label != "Preveri posodobitev konzole") return std::nullopt;
  return offer_dialog(client, reply);
}

// dialog_step only reports what is to happen, and the shell's state is changed here. Several
// effects can be set at once; they are then applied in this order.
void apply_dialog_effects(ShellState& s, kit::Ui& ui, pages::DialogEffects fx, Clock::time_point now) {
  if (fx.reload_device_list) {
    reload_at_once(s.device_list_refresh_due, s.device_list_refreshed_at, now);
    ui.repaint = true;
  }
  if (fx.connect_again)
    fleet::connect_again(s.connect, connect_frame(s), ui, std::move(fx.connect_again->first),
                         std::move(fx.connect_again->second));
  if (fx.clear_device_selection) s.device_list.selected_ids.clear();
  if (fx.rebuild_page_state) reload_shown_page(s, ui);
  if (fx.device_changed) {
    // The next edit reads the device as it is now, and the list shows it so.
    refresh_device_record(s);
    reload_at_once(s.device_list_refresh_due, s.device_list_refreshed_at, now);
  }
  if (fx.install_update) request_update_install(s.update);
  // Withdraws the repaint requests made so far in this frame, including those from the branches
  // above. Later steps, such as the fade, can still ask for one.
  if (fx.keep_waiting) ui.repaint = false;
  if (fx.reload_network_sites)
    network::reload_sites_after_job(s.network_page, s.window, s.client, std::move(fx.network_notice),
                                    std::move(fx.new_network_site));
}

// The palette's choice, after the page was drawn: a device is connected to
// (online) or opened, an action raises its flow, a page becomes the current one.
void apply_palette_choice(ShellState& s, kit::Ui& ui) {
  if (!s.palette.chosen) return;
  // Moved out and cleared before it is acted on, so one choice acts once.
  PaletteChoice c = std::move(*s.palette.chosen);
  s.palette.chosen.reset();
  switch (c.kind) {
    case PaletteChoice::Connect:
      fleet::connect_again(s.connect, connect_frame(s), ui, std::move(c.device_id), std::move(c.device_name));
      break;
    case PaletteChoice::OpenDevice:
      open_device_page(s, fleet::OpenDeviceRequest{c.device_id, c.device_name, false});
      // The page is tested after the call above, which is what opens it. The notes tab is looked
      // up by caption, and position 0 is used when there is none.
      if (c.notes_tab && s.device_page && s.device_page->device_id)
        s.device_page->device_tab = notes_tab_position(device::device_tab_captions).value_or(0);
      break;
    case PaletteChoice::AddComputer:
      // Step 19 has already read this flag in the current frame, so the form starts in the next
      // one, which the repaint below brings about. The quick scan's request is taken later in this
      // same frame.
      s.add_computer_requested = true;
      break;
    case PaletteChoice::QuickScan:
      s.network_request = NetPageRequest{NetPageRequest::QuickScan, {}, {}, {}, {}};
      break;
    case PaletteChoice::Page:
      // nav_index is used elsewhere to index the table without a check, so a position outside it
      // must not be stored. Choosing a page also closes the open device and drops its record.
      if (c.nav_position < pages::nav_table.size()) {
        s.nav_index = c.nav_position;
        s.device_page.reset();
        s.device_record.reset();
      }
      break;
  }
  ui.repaint = true;
}

void stash_input(kit::Ui& ui) {
  // A second stash would overwrite the real input with the empty one left by the first, and the
  // click or key would be lost.
  if (ui.input_stash) return;
  ui.input_stash = std::move(ui.input);
  ui.input = kit::FrameInput{};
}

void give_input_back(kit::Ui& ui) {
  if (!ui.input_stash) return;
  // Replaces whatever the input became since the stash, so this must run before the steps that are
  // to see the real keys and clicks.
  ui.input = std::move(*ui.input_stash);
  ui.input_stash.reset();
}

// Step 4: Ctrl+K opens the palette with an empty query, or closes it.
void palette_toggle(ShellState& s, kit::Ui& ui, bool ctrl) {
  // Reads the live keys, so it has to run before the input is stashed for an open palette;
  // otherwise the same keys could not close it.
  if (!palette_key(ui.input.keys, ctrl)) return;
  toggle_palette(ui, s.palette);
  ui.repaint = true;
}

// Step 12: the window's own keys, unless an overlay holds the input.
void shortcuts_step(ShellState& s, kit::Ui& ui, bool ctrl) {
  const std::vector<std::uint32_t> keys = ui.input.keys;
  for (const Shortcut& k : read_shortcuts(keys, ctrl)) {
    switch (k.kind) {
      case Shortcut::Kind::Page:
        s.nav_index = k.nav_index;
        if (s.device_page && s.device_page->device_id) select_page(s, k.nav_index);
        break;
      case Shortcut::Kind::Theme:
        toggle_theme(s, ui);
        break;
      case Shortcut::Kind::Reload:
        fleet::mark_device_list_stale(s.device_list);
        if (s.device_page) s.device_page->initialised = false;
        // An empty summary makes dashboard_step fetch it again the next time it runs.
        s.dashboard.reset();
        break;
    }
    ui.repaint = true;
  }
}

bool on_dashboard(const ShellState& s) { return pages::nav_table[s.nav_index].label == "Pregled"; }

}  // namespace

// The label's length is lost here, so the table's labels must end in a null character, and
// nav_index must lie within the table.
const char* current_page_label(const ShellState& s) { return pages::nav_table[s.nav_index].label.data(); }

// Keeps the shell's data requests going and takes in their replies without drawing a page or
// stepping a dialog. The dashboard is fetched only while its page is selected, as in main_frame.
void frame_requests(ShellState& s, kit::Ui& ui, Clock::time_point now) {
  receiver_step(s, ui, now);
  refresh_step(s, now);
  notifications_step(s, ui);
  fleet::keep_device_list_loaded(ui, s.device_list, s.client);
  fleet::show_favourite_reply(ui, s.device_list);
  if (on_dashboard(s)) dashboard_step(s, ui, now);
}

// Returns false on sign-out or when the window's own close button is used. The rest of the frame
// is then skipped, including end_of_frame, so no toasts or settings are handled.
bool main_frame(ShellState& s, kit::Ui& ui) {
  const Clock::time_point now = Clock::now();
  // Requests last for one frame: the page's drawing fills them, and the steps after it take them.
  s.page_requests = PageRequests{};
  begin_test_dump_frame(s, ui);
  begin_test_wheel_frame(s, ui);
  receiver_step(s, ui, now);                                  // 1
  if (!sidebar_step(s, ui)) return false;                     // 2: sign-out
  if (!caption_step(s, ui)) return false;                     // 3: own close button
  const bool ctrl = kit::ctrl_without_alt();
  palette_toggle(s, ui, ctrl);                                // 4
  // Points into s.device_page, which the shortcuts can change. It is therefore read through only
  // up to the realtime step; later it is just tested for null.
  ShownPage* device_page = s.device_page && s.device_page->device_id ? &*s.device_page : nullptr;
  set_watched_device(*s.realtime, device_page ? device_page->device_id : std::nullopt);  // 5
  hub_status_step(s);
  LiveMetrics metrics;
  if (device_page) metrics = LiveMetrics{device_page->device_id, &device_page->device.metric_samples, &device_page->device.latest_metrics};
  realtime_step(s, ui, metrics, now);                         // 6-7
  notifications_step(s, ui);                                  // 8
  tools_step(s, ui, now);                                     // 9
  const float body_top = draw_page_header(s, ui);             // 10
  test_walk_step(s, ui, now);
  // With an overlay open, the page below is still drawn but sees an empty input, so a click meant
  // for a dialog does not also press a button under it.
  if (!pages::is_idle(s.dialog.current) || s.palette.query || s.view_name_edit || viewer_shown(s))  // 11
    stash_input(ui);
  // Undone by give_pointer_back once the page is drawn, before the panel itself needs the pointer.
  const std::optional<HiddenPointer> under_panel = hide_pointer_under_panel(s, ui);
  if (!ui.input_stash) shortcuts_step(s, ui, ctrl);           // 12
  // The list is needed on other pages as well: the palette searches its rows wherever it is
  // opened.
  if (!device_list_drawn(s.nav_index, current_page_label(s), s.device_page && s.device_page->device_id))
    fleet::keep_device_list_loaded(ui, s.device_list, s.client);
  fleet::show_favourite_reply(ui, s.device_list);
  take_device_record(s, ui);                                  // 13
  if (on_dashboard(s) && !device_page) dashboard_step(s, ui, now);  // 14
  draw_page_body(s, ui, body_top, now);
  draw_reconnect_notice(ui, page_area(s, ui));
  fleet::start_bulk_flow(ui, s.device_list, s.dialog, s.user);       // 15
  settings_step(s, ui);                                       // 16
  // The page is finished and the overlays come next, so they get the real input that the page was
  // denied.
  give_input_back(ui);                                        // 17
  give_pointer_back(ui, under_panel);
  // The viewer is drawn only in end_of_frame. Stashing again keeps the palette, panels and dialogs
  // in between from taking its click or Esc; the viewer then takes the input back itself.
  if (viewer_shown(s)) stash_input(ui);
  take_page_requests(s, ui);                                  // 18
  // The exchange clears the flag as it is read, so one request starts one flow.
  if (std::exchange(s.add_computer_requested, false))         // 19
    fleet::start_add_computer(ui, s.dialog, pages::DialogContext{s.client, s.window});
  if (std::exchange(s.recordings_requested, false)) start_recordings_list(ui, s.dialog, s.client, s.window);
  palette_step(ui, s.palette, s.device_list.rows, s.user, s.ravik_panel.offered, s.client, s.window);  // 20
  apply_palette_choice(s, ui);
  saved_views_step(s, ui);                                    // 21
  draw_notifications_panel(s, ui, bell_rect(ui));             // 22
  const pages::DialogContext dialog_ctx{s.client, s.window, {}, page_area(s, ui), update_check_reply};
  // Comes after the palette's choice and before dialog_step, so a quick scan chosen in this frame
  // can reach the dialog slot without waiting for the next.
  take_network_request(ui, s.dialog, dialog_ctx, s.network_request);
  // Runs after the steps that raise dialogs, so that one offered to an idle slot can be shown in
  // the same frame.
  pages::DialogEffects fx = pages::dialog_step(ui, s.dialog, dialog_ctx);
  apply_dialog_effects(s, ui, std::move(fx), now);
  (void)periodic_update_check(s.update, s.client, now);       // 23
  // The clock of this moment: the page drawn before may have taken seconds, and the notice lasts 10 s from its toast.
  update_prompt_step(ui, s.update, s.dialog, Clock::now());
  // The queue is tested as well as the slot, because a slot that has just become idle can still
  // have questions waiting until the next dialog step takes them.
  install_pending_update(ui, s.update, s.user_settings, pages::is_idle(s.dialog.current) && s.dialog.waiting.empty());
  test_runner_step(s, ui, now);
  // The connect request is moved out here, so it reaches the connect flow once; on a frame without
  // one the flow is still stepped, with an empty request.
  fleet::connect_step(s.connect, connect_frame(s), ui, std::exchange(s.page_requests.connect, std::nullopt));  // 24
  end_of_frame(s, ui, now);                                   // 25
  return true;
}

}  // namespace vv::shell
