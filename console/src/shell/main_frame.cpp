// The main frame in its fixed order. Steps owned by parts that are not here
// yet (sidebar, title bar tools, page dispatch, palette, test runner, connect
// flow) have their place marked; the frame draws the least that hosts a page.
#include "shell/main_frame.h"

#include <utility>

#include "gfx/text.h"
#include "kit/toasts.h"
#include "kit/widgets.h"
#include "log/log.h"
#include "shell/connect_flow.h"
#include "shell/bulk_flow.h"
#include "shell/dialog_flow.h"
#include "shell/fleet_pages.h"
#include "shell/placeholder_page.h"
#include "shell/realtime_step.h"
#include "shell/request_workers.h"
#include "shell/update_prompt.h"
#include "shell/value_text.h"

namespace vv::shell {
namespace {

constexpr auto receiver_poll = std::chrono::seconds(45);
constexpr auto monitor_poll = std::chrono::seconds(60);
constexpr float caption_height = 48;
constexpr float sidebar_pad = 16;

const char* status_text(std::uint8_t status) {
  switch (status) {
    case 1: return "V živo";
    case 2: return "Brez povezave";
    default: return "Povezujem …";
  }
}

void error_toast(kit::Ui& ui, const std::string& text) { kit::toast(ui, kit::ToastKind::Error, text); }

// Starts a reply-slot worker; a thread that cannot start is an error toast.
template <class F>
void start(kit::Ui& ui, ApiSlot& slot, HWND window, F work) {
  if (const Status started = start_into(slot, window, std::move(work)); !started) error_toast(ui, started.error().message);
}

// Step 1: the mirroring receiver's status, at the first frame and every 45 s.
void receiver_step(ShellState& s, kit::Ui& ui, Clock::time_point now) {
  RavikPanel& p = s.ravik_panel;
  if (std::optional<api::ApiResult> reply = p.status_reply.poll()) {
    p.last_status = now;
    if (apply_receiver_status(p, *reply)) {
      // The receiver program comes with the remote sessions; until then the offer is only noted.
      log::write(log::Level::Info, "ravik", "sprejemnik je ponujen, zagon še ni vgrajen");
    }
  }
  if (!p.status_reply.busy() && (!p.last_status || now - *p.last_status >= receiver_poll)) {
    start(ui, p.status_reply, s.window,
          [client = s.client]() mutable { return api::request(client, "GET", "/api/ravik/status"); });
  }
}

void hub_status_step(ShellState& s) {
  const std::uint8_t status = s.realtime->status.load(std::memory_order_relaxed);
  if (status != s.shown_hub_status) {
    s.shown_hub_status = status;
    log::write(log::Level::Info, "realtime", "stanje povezave " + std::to_string(status));
  }
}

// Step 7: requests within 3 s of a reload wait and then cause one reload together.
void refresh_step(ShellState& s, Clock::time_point now) {
  if (take_list_reload(s.device_list_refresh_due, s.device_list_refreshed_at, now)) mark_device_list_stale(s.device_list);
}

void notifications_step(ShellState& s, kit::Ui& ui) {
  if (!s.notifications_reply.busy() && !s.notifications_requested) {
    s.notifications_requested = true;
    start(ui, s.notifications_reply, s.window,
          [client = s.client]() mutable { return fetch_notifications_thread(std::move(client)); });
  }
  if (std::optional<api::ApiResult> reply = s.notifications_reply.poll()) {
    if (*reply && reply->value().is_array()) {
      s.unread_notifications = count_unread(reply->value());
      s.notifications.assign(reply->value().begin(), reply->value().end());
    }
  }
}

void device_list_step(ShellState& s, kit::Ui& ui) {
  if (const Status started = start_device_list_fetch(s.device_list, s.window, s.client); !started)
    error_toast(ui, started.error().message);
  if (std::optional<std::string> error = take_device_list_reply(s.device_list)) error_toast(ui, *error);
  if (std::optional<FavouriteToast> t = take_favourite_reply(s.device_list))
    kit::toast(ui, t->error ? kit::ToastKind::Error : kit::ToastKind::Success, t->text);
}

// Step 14's fetches of "Pregled": the summary until one arrives, alerts and jobs once a minute.
void dashboard_step(ShellState& s, kit::Ui& ui, Clock::time_point now) {
  if (!s.dashboard && !s.dashboard_reply.busy())
    start(ui, s.dashboard_reply, s.window, [client = s.client]() mutable { return fetch_dashboard_thread(std::move(client)); });
  if (std::optional<api::ApiResult> reply = s.dashboard_reply.poll())
    if (*reply) s.dashboard = std::move(*reply).value();
  if (!s.alerts_reply.busy() && !s.jobs_reply.busy() &&
      (!s.monitor_fetched_at || now - *s.monitor_fetched_at >= monitor_poll)) {
    s.monitor_fetched_at = now;
    start(ui, s.alerts_reply, s.window, [client = s.client]() mutable { return fetch_alerts_thread(std::move(client)); });
    start(ui, s.jobs_reply, s.window,
          [client = s.client]() mutable { return fetch_management_jobs_thread(std::move(client)); });
  }
  if (std::optional<api::ApiResult> reply = s.alerts_reply.poll())
    if (*reply) s.alerts = reply_rows(reply->value());
  if (std::optional<api::ApiResult> reply = s.jobs_reply.poll())
    if (*reply) s.jobs = reply_rows(reply->value());
}

// Step 16: the column widths follow the table; the file is written once the button is up.
void settings_step(ShellState& s, const kit::Ui& ui) {
  const auto& widths = s.device_list.table_state.user_widths;
  if (widths != s.user_settings->device_columns) {
    s.user_settings->device_columns.assign(widths.begin(), widths.end());
    s.settings_dirty = true;
  }
  if (s.settings_dirty && !ui.input.down) {
    settings::save_ignoring_error(*s.user_settings);
    s.settings_dirty = false;
  }
}

void draw_frame_chrome(ShellState& s, kit::Ui& ui) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& pal = ui.palette;
  const float w = kit::window_width_dips(ui), h = kit::window_height_dips(ui);
  const float side = s.user_settings->sidebar_width;
  gfx::fill_rect(r, gfx::Rect{0, 0, w, h}, pal.bg);
  gfx::fill_rect(r, gfx::Rect{0, 0, side, h}, pal.bg2);
  gfx::fill_rect(r, gfx::Rect{side, 0, w - side, caption_height}, pal.bg2);
  gfx::draw_text(r, "Velostran Vuvi Reriziv", gfx::Rect{side + 20, 0, 420, caption_height},
                 gfx::TextStyle{15, 600, 1}, pal.text, gfx::align_left);
  gfx::draw_text(r, status_text(s.shown_hub_status), gfx::Rect{w - 220, 0, 200, caption_height},
                 gfx::TextStyle{12.5f, 400, 0}, pal.text_muted, gfx::align_right);
}

// Step 2's user card and sign-out, the first focusable control of the window.
bool draw_sidebar_card(ShellState& s, kit::Ui& ui) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& pal = ui.palette;
  const float side = s.user_settings->sidebar_width, h = kit::window_height_dips(ui);
  const float inner = side - 2 * sidebar_pad;
  if (kit::button(ui, "signout", gfx::Rect{sidebar_pad, h - 56, inner, 40}, "Odjavi se", gfx::TextStyle{13.5f, 600, 0}))
    return true;
  const std::string& name = s.display_name.empty() ? s.user_name : s.display_name;
  gfx::draw_text(r, name, gfx::Rect{sidebar_pad, h - 124, inner, 22}, gfx::TextStyle{13.5f, 600, 0}, pal.text,
                 gfx::align_left);
  gfx::draw_text(r, s.role_caption.empty() ? s.server_host : s.role_caption + " · " + s.server_host,
                 gfx::Rect{sidebar_pad, h - 100, inner, 20}, gfx::TextStyle{12, 400, 0}, pal.text_muted,
                 gfx::align_left);
  return false;
}

// Step 14 until the page dispatch arrives: the fleet pages, else the placeholder of a page not built yet.
void draw_page(ShellState& s, kit::Ui& ui, std::optional<ConnectRequest>& connect,
               std::optional<OpenDeviceRequest>& open) {
  const float side = s.user_settings->sidebar_width;
  const gfx::Rect area{side, caption_height, kit::window_width_dips(ui) - side,
                       kit::window_height_dips(ui) - caption_height};
  static const nlohmann::json no_summary = nlohmann::json::object();
  if (s.page_label == "Poveži")
    draw_home(ui, s.device_list, s.client, s.display_name, s.home_search, area, connect, open);
  else if (s.page_label == "Naprave")
    draw_device_list(ui, s.device_list, s.client, area, connect, open);
  else if (s.page_label == "Pregled")
    draw_dashboard(ui, s.dashboard ? *s.dashboard : no_summary, s.device_list.rows, s.alerts, s.jobs, area, connect,
                   open);
  else
    draw_placeholder_page(ui, area, s.page_label);
}

// Step 18 as far as the fleet pages need it: their requests handed on.
void page_requests_step(ShellState& s, kit::Ui& ui, const std::optional<OpenDeviceRequest>& open) {
  if (s.device_list.add_computer_requested) {
    s.device_list.add_computer_requested = false;
    s.add_computer_requested = true;
  }
  // A later press replaces a decision not shown yet; realtime_step shows it when the slot is idle.
  if (auto decision = std::exchange(dashboard_view().decision, std::nullopt)) {
    s.new_device_decision = std::move(decision);
    ui.repaint = true;
  }
  // The device page is not part of this window yet: the request is only noted.
  if (open) log::event("open device " + open->id);
}

void apply_dialog_effects(ShellState& s, kit::Ui& ui, DialogEffects fx, Clock::time_point now) {
  if (fx.reload_device_list) {
    reload_at_once(s.device_list_refresh_due, s.device_list_refreshed_at, now);
    ui.repaint = true;
  }
  if (fx.connect_again) connect_again(s, ui, std::move(fx.connect_again->first), std::move(fx.connect_again->second));
  if (fx.clear_device_selection) s.device_list.selected_ids.clear();
  if (fx.install_update) s.update.install_pending = true;
  if (fx.keep_waiting) ui.repaint = false;
}

// Step 25: the page-change line and the texts left for the end of the frame.
void end_of_frame(ShellState& s, kit::Ui& ui, Clock::time_point now) {
  if (s.last_page_key != s.page_label) {
    log::write(log::Level::Info, "ui", "stran " + s.page_label);
    s.last_page_key = s.page_label;
    s.page_shown_at = now;
  }
  if (!s.pending_error.empty()) error_toast(ui, std::exchange(s.pending_error, std::string()));
}

}  // namespace

const char* current_page_label(const ShellState& s) { return s.page_label.c_str(); }

void frame_requests(ShellState& s, kit::Ui& ui, Clock::time_point now) {
  receiver_step(s, ui, now);
  refresh_step(s, now);
  notifications_step(s, ui);
  device_list_step(s, ui);
  if (s.page_label == "Pregled") dashboard_step(s, ui, now);
}

bool main_frame(ShellState& s, kit::Ui& ui) {
  const Clock::time_point now = Clock::now();
  receiver_step(s, ui, now);                                 // 1
  draw_frame_chrome(s, ui);                                  // 2-3: sidebar and caption strip
  if (draw_sidebar_card(s, ui)) {
    s.signed_out = true;
    return false;
  }
  set_watched_device(*s.realtime, std::nullopt);             // 5: no device page yet
  hub_status_step(s);
  realtime_step(s, ui, LiveMetrics{}, now);                  // 6-7
  notifications_step(s, ui);                                 // 8
  if (!is_idle(s.dialog.current)) {                          // 11: overlays take the input
    ui.input_stash = std::move(ui.input);
    ui.input = kit::FrameInput{};
  }
  if (s.page_label != "Naprave") device_list_step(s, ui);    // 12: the device list page polls itself
  start_bulk_flow(ui, s.device_list, s.dialog, s.user);
  if (std::exchange(s.device_list.add_computer_requested, false)) s.add_computer_requested = true;
  if (std::exchange(s.add_computer_requested, false)) start_add_computer(ui, s.dialog, DialogContext{s.client, s.window, {}});
  if (s.page_label == "Pregled") dashboard_step(s, ui, now); // 14
  std::optional<ConnectRequest> connect_request;
  std::optional<OpenDeviceRequest> open_request;
  draw_page(s, ui, connect_request, open_request);
  settings_step(s, ui);                                      // 16
  if (ui.input_stash) {                                      // 17
    ui.input = std::move(*ui.input_stash);
    ui.input_stash.reset();
  }
  page_requests_step(s, ui, open_request);                       // 18
  DialogEffects fx = dialog_step(ui, s.dialog, DialogContext{s.client, s.window, {}, {}});  // 22
  apply_dialog_effects(s, ui, std::move(fx), now);
  (void)periodic_update_check(s.update, s.client, now);      // 23
  install_pending_update(ui, s.update);
  connect_step(s, ui, std::exchange(connect_request, std::nullopt));  // 24
  end_of_frame(s, ui, now);                                  // 25
  return true;
}

}  // namespace vv::shell
