// The main window as it stands until the console's pages arrive: the signed-in
// user, the realtime hub's status and events, the sign-out, the dialog slot and
// the console update.
#include <chrono>

#include "base/utf.h"
#include "base/worker.h"
#include "gfx/text.h"
#include "kit/toasts.h"
#include "kit/ui_window.h"
#include "kit/widgets.h"
#include "log/log.h"
#include "settings/saved_session.h"
#include "shell/dialog_step.h"
#include "shell/realtime.h"
#include "shell/shell.h"
#include "shell/update_job.h"
#include "shell/update_prompt.h"

namespace vv::shell {
namespace {

// Frames at least once a second without input, so periodic work comes due.
constexpr UINT_PTR frame_timer = 1;

struct MainWindow {
  SharedRealtime realtime;
  api::Client client;
  std::string user;
  UpdatePrompt update;
  DialogRunner dialogs;
  std::uint8_t shown_status = 0;
  std::uint64_t events = 0;
  bool signed_out = false;
};

const char* status_text(std::uint8_t status) {
  switch (status) {
    case 1: return "Povezava za sprotna obvestila je vzpostavljena.";
    case 2: return "Povezava za sprotna obvestila je prekinjena, poskušam znova.";
    default: return "Vzpostavljam povezavo za sprotna obvestila.";
  }
}

void route_reply(kit::Ui& ui, MainWindow& w, JobReply reply) {
  if (!reply.result) {
    kit::toast(ui, kit::ToastKind::Error, reply.result.error().message);
    return;
  }
  if (reply.tag == update_job_tag) w.update.install_pending = true;
}

bool main_frame(void* data, kit::Ui& ui) {
  auto& w = *static_cast<MainWindow*>(data);
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& pal = ui.palette;
  for (const auto& event : take_events(*w.realtime)) {
    ++w.events;
    log::write(log::Level::Info, "realtime",
               "dogodek " + event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  const std::uint8_t status = w.realtime->status.load(std::memory_order_relaxed);
  if (status != w.shown_status) {
    w.shown_status = status;
    log::write(log::Level::Info, "realtime", "stanje povezave " + std::to_string(status));
  }
  gfx::fill_rect(r, gfx::Rect{0, 0, kit::window_width_dips(ui), kit::window_height_dips(ui)}, pal.bg);
  gfx::draw_text(r, "Velostran Vuvi Reriziv", gfx::Rect{32, 28, 600, 36}, gfx::TextStyle{24, 700, 1}, pal.text,
                 gfx::align_left);
  gfx::draw_text(r, "Prijavljeni ste kot " + w.user + ".", gfx::Rect{32, 72, 600, 20}, gfx::TextStyle{13.5f, 400, 0},
                 pal.text_muted, gfx::align_left);
  gfx::draw_text(r, status_text(status), gfx::Rect{32, 100, 600, 20}, gfx::TextStyle{13, 400, 0}, pal.text_muted,
                 gfx::align_left);
  gfx::draw_text(r, "Prejeti dogodki: " + std::to_string(w.events), gfx::Rect{32, 124, 600, 20},
                 gfx::TextStyle{13, 400, 0}, pal.text_muted, gfx::align_left);
  if (kit::button(ui, "shell.signout", gfx::Rect{32, 164, 160, 40}, "Odjavi se", gfx::TextStyle{13.5f, 600, 0})) {
    w.signed_out = true;
    return false;
  }
  (void)periodic_update_check(w.update, w.client, std::chrono::steady_clock::now());
  if (auto reply = dialog_step(ui, w.dialogs)) route_reply(ui, w, std::move(*reply));
  install_pending_update(ui, w.update);
  return true;
}

}  // namespace

std::optional<std::string> user_name(const api::Client& client) {
  const api::UserRecord user = api::current_user(client);
  if (user.is_object() && user.contains("username") && user["username"].is_string())
    return user["username"].get<std::string>();
  return std::nullopt;
}

Result<bool> run_shell(api::Client client, settings::Settings& settings) {
  auto opened = kit::UiWindow::open(
      kit::WindowOptions{"Velostran Vuvi Reriziv", {800, 520}, {1100, 720}, false, false, true, false},
      settings.dark ? kit::palette_dark : kit::palette_light);
  if (!opened) return std::move(opened).error();
  kit::UiWindow& window = *opened;
  bool signed_out = false;
  {
    kit::Ui& ui = window.ui();
    kit::show_window(window.hwnd());
    MainWindow state{std::make_shared<RealtimeState>(), client, user_name(client).value_or("?"),
                     new_update_prompt(std::chrono::steady_clock::now())};
    // Never joined: a negotiate request under way finishes first, then the stop flag ends it.
    if (!start_detached("", [realtime = state.realtime, client, w = window.hwnd()] { realtime_thread(realtime, client, w); }))
      log::event("realtime: nit za sprotna obvestila se ni zagnala");
    client.reset();
    SetTimer(window.hwnd(), frame_timer, 1000, nullptr);
    kit::run_window(ui, &state, main_frame);
    KillTimer(window.hwnd(), frame_timer);
    state.realtime->stop.store(1, std::memory_order_relaxed);
    state.client.reset();
    signed_out = state.signed_out;
  }
  window.close();
  if (signed_out) settings::delete_session();
  return signed_out;
}

}  // namespace vv::shell
